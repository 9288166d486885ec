#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "support/account_service_stub.h"
#include "support/headless_calls.h"
#include "support/headless_process.h"

namespace tarnwick::testing {

// True for an event line named `name`.
bool is_event(const nlohmann::json& line, std::string_view name);

// The real program, headless, on the test's home and the loopback stand-in of the account
// service, driven as its pages and its user would. While a test waits it keeps reading what the
// program says, so that the program never blocks on a full pipe.
class HeadlessApp {
 public:
  explicit HeadlessApp(const AccountServiceStub& stub);

  bool ready();
  nlohmann::json invoke(std::string_view command, nlohmann::json args = nlohmann::json::object());
  nlohmann::json control(std::string_view verb, nlohmann::json fields = nlohmann::json::object());
  void press_shortcut() { calls_.press_shortcut(); }
  // Whether the dictation went through `state`, seen now or later.
  bool reached_state(std::string_view state);
  // Reads the program's lines until `done` holds; false when it did not within `patience`.
  // `done` is asked again after each `interval` of reading.
  bool keep_reading_until(const std::function<bool()>& done,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(200),
                          std::chrono::milliseconds patience = HeadlessProcess::PATIENCE);
  // Sends a call without waiting for its answer; gives the call's id.
  int send_invoke(std::string_view command, nlohmann::json args);
  // The answer to the call of `id`, seen now or later; none when none came within the patience.
  std::optional<nlohmann::json> answer_to(int id);
  std::size_t count_events(std::string_view name) const;
  // The end of input is the headless program's orderly quit; its exit code, or that of the kill
  // once the quit took longer than any quit should.
  int quit();
  // The same, reading what the program still says meanwhile; killed once it took longer than
  // `patience`.
  int quit_within(std::chrono::milliseconds patience);
  std::string stderr_text() { return process_.stderr_text(); }
  // The threads the program runs now.
  std::size_t threads() const;

 private:
  HeadlessProcess process_;
  HeadlessCalls calls_{process_};
  int unanswered_ = 1'000'000;  // numbers beyond those of the answered calls
};

}  // namespace tarnwick::testing
