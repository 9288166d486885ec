#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace tarnwick::testing {

// The real `tarnwick` binary as a child process, driven over its JSON-lines channel.
class HeadlessProcess {
 public:
  struct Options {
    std::vector<std::string> args = {"--headless"};
    // Set (or, with nullopt, unset) in the child's environment.
    std::map<std::string, std::optional<std::string>> env;
    // The program to run instead of the build's (a copy inside an application bundle).
    std::optional<std::string> binary = std::nullopt;
  };

  // The build's program.
  static std::string build_program();

  // The binary on `home` (HOME and its XDG data and state folders) and the test session's
  // keyring, running the whole app rather than the storage self-check.
  static Options on_home(const ScopedHome& home, std::vector<std::string> args = {"--headless"});
  // The same on the folder `home`, leaving this process's own HOME as it is.
  static Options on_home(const std::filesystem::path& home,
                         std::vector<std::string> args = {"--headless"});

  explicit HeadlessProcess(Options options);
  HeadlessProcess(const HeadlessProcess&) = delete;
  HeadlessProcess& operator=(const HeadlessProcess&) = delete;
  ~HeadlessProcess();

  // Page calls (invoke, emit) get the launch's page key once the ready line gave it, unless the
  // message names a "key" of its own.
  void send(const nlohmann::json& message);
  // The page key of the ready line; empty before it was read.
  std::string page_key() const { return page_key_.value_or(""); }
  // Sends `line` exactly as given, then a line break: for input that no JSON writer would produce.
  void send_line(std::string_view line);
  void close_input();
  // Sends `signal_number` (such as SIGTERM) to the process.
  void signal(int signal_number);
  // How long a wait lasts by default. It only keeps a failing test from hanging: a program with
  // windows, built with the sanitizers, can take over a minute to start on a machine busy with
  // other builds and suites.
  static constexpr std::chrono::seconds PATIENCE{120};

  // The next line of standard output as JSON; nullopt at end of output or time-out.
  std::optional<nlohmann::json> next(std::chrono::milliseconds timeout = PATIENCE);
  // Reads lines until one matches; nullopt when none did in time.
  std::optional<nlohmann::json> wait_for(const std::function<bool(const nlohmann::json&)>& match,
                                         std::chrono::milliseconds timeout = PATIENCE);
  // Whether a line seen after the first `from`, or one read from now on, matches: a call reads
  // the lines up to its answer, and on a busy machine the awaited one may come before it.
  bool seen_or_wait_for(const std::function<bool(const nlohmann::json&)>& match,
                        std::size_t from = 0);
  // Sends a call and waits for its answer.
  nlohmann::json call(const nlohmann::json& message);
  // Every line seen so far, answers and events alike.
  const std::vector<nlohmann::json>& seen() const { return seen_; }
  // Waits for the process to end; its exit code (128 + signal when killed).
  int wait_exit(std::chrono::milliseconds timeout = PATIENCE);
  pid_t pid() const { return pid_; }
  std::string stderr_text();

 private:
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::string stdout_buffer_;
  std::string stderr_buffer_;
  std::vector<nlohmann::json> seen_;
  std::optional<int> exit_code_;
  std::optional<std::string> page_key_;
};

// True for the line the app prints once it takes calls.
inline bool is_ready_line(const std::optional<nlohmann::json>& line) {
  return line && line->is_object() && line->value("ready", false) == true &&
         line->value("key", nlohmann::json()).is_string();
}

// True for an event line named `name`.
inline bool is_event(const nlohmann::json& line, std::string_view name) {
  return line.contains("event") && line["event"] == name;
}

// True for the dictation's move to `state`.
inline bool is_state(const nlohmann::json& line, std::string_view state) {
  return is_event(line, "dictation:state") && line["payload"]["state"] == state;
}

}  // namespace tarnwick::testing
