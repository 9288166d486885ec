#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "support/headless_process.h"

namespace tarnwick::testing {

// The level readings ("audio-level", at most one each 66 ms of captured audio) the app sends
// while it records all of `speech`, and a few more: once a test has seen that many, the recording
// holds the whole speech.
std::size_t level_readings_for(const std::filesystem::path& speech);

// The calls a test of one flow through the real headless program makes: numbered, and each
// expected to be answered with "ok" (a failure names the call and its answer). Not thread-safe;
// borrows the process, which must outlive it.
class HeadlessCalls {
 public:
  explicit HeadlessCalls(HeadlessProcess& process) : process_(process) {}

  // The call's "ok" value; null after a failure the test was told of.
  nlohmann::json call(nlohmann::json message);
  nlohmann::json invoke(std::string_view command, nlohmann::json args = nlohmann::json::object());
  nlohmann::json control(std::string_view verb, nlohmann::json fields = nlohmann::json::object());
  // The dictation shortcut pressed and released.
  void press_shortcut();

 private:
  HeadlessProcess& process_;
  int calls_ = 0;
};

}  // namespace tarnwick::testing
