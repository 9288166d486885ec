// One line of the headless channel, as whoever drives the app writes it: read bounded, the id of
// a line that is no JSON object recovered from its outline, and the answer written back with
// whatever the line carried in it.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/json_input.h"
#include "base/json_member_text.h"
#include "support/scratch_folder.h"

namespace json_input = tarnwick::json_input;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto line = tarnwick::fuzz::as_text(data, size);
  nlohmann::json id = nullptr;
  nlohmann::json answer = nullptr;
  if (auto parsed = json_input::parse(line)) {
    if (parsed->is_object()) {
      id = parsed->value("id", nlohmann::json(nullptr));
      answer = parsed->value("args", nlohmann::json::object());
    }
  } else if (const auto text = json_input::member_text(line, "id")) {
    if (auto readable = json_input::parse(*text)) id = std::move(*readable);
  }
  (void)json_input::member_text(line, "args");
  const nlohmann::ordered_json out{{"id", id}, {"ok", answer}};
  (void)out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return 0;
}
