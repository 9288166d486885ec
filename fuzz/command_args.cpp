// The arguments of a page call, as the dispatcher decodes them: the body's text tokenised (a
// member given twice kept), then each member read by the strict readers of every argument type;
// and each text member as the shell's operations check theirs: a picture for the clipboard, an
// event's name, a path to reveal.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>

#include "base/json_args.h"
#include "base/json_input.h"
#include "base/json_tokens.h"
#include "shell/native_events.h"
#include "shell/opener_scope.h"
#include "shell/page_png.h"
#include "storage/settings_model_reader.h"
#include "support/scratch_folder.h"

namespace {

namespace json_args = tarnwick::json_args;
namespace json_tokens = tarnwick::json_tokens;
namespace models = tarnwick::storage::models;

template <typename... T>
void decode_scalars(const nlohmann::json& value) {
  ((void)json_args::decode_json_argument(value, std::type_identity<T>{}), ...);
}

void check_as_shell_operations_do(const nlohmann::json& value) {
  if (!value.is_string()) return;
  const auto& text = value.get_ref<const std::string&>();
  (void)tarnwick::shell::decode_page_png(text);
  (void)tarnwick::shell::check_page_event(text);
  static const tarnwick::shell::Scope scope{.allow = {{{"path", "$SCRATCH"}}}, .deny = {}};
  static const std::filesystem::path scratch = tarnwick::fuzz::empty_scratch_folder();
  (void)tarnwick::shell::check_reveal_path(&scope, text,
                                           [](std::string_view) { return std::optional(scratch); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = tarnwick::fuzz::as_text(data, size);
  auto tokens = json_tokens::tokens_from_text(text);
  if (!tokens) return 0;
  (void)models::read_public_settings(*tokens);
  (void)models::decode_token_argument(*tokens, std::type_identity<models::Tone>{});
  auto body = tarnwick::json_input::parse(text);
  if (!body) return 0;
  (void)json_args::describe_json_value(*body);
  (void)models::decode_tone_argument(*body);
  decode_scalars<std::string, std::optional<std::string>, int32_t, int64_t, uint32_t, double, bool>(
      *body);
  if (!body->is_object()) return 0;
  for (const auto& [key, member] : body->items()) {
    decode_scalars<std::string, std::optional<std::string>, int32_t, int64_t, uint32_t, double,
                   bool>(member);
    check_as_shell_operations_do(member);
    if (auto member_tokens = json_tokens::member_tokens(*tokens, key)) {
      (void)models::decode_token_argument(std::move(*member_tokens),
                                          std::type_identity<models::PublicAppSettings>{});
    }
  }
  return 0;
}
