#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::platform {

// How long a started handler has to fail before it counts as started. A handler that hands the
// request on (xdg-open to the desktop's opener, a settings program to its running instance)
// answers within it; one that keeps running (a browser started in the foreground) has taken the
// request by then.
inline constexpr std::chrono::milliseconds HANDLER_ANSWER_TIME{5000};

// Why a handler failed: a text for the person, and the exit status when it ended with one.
struct HandlerFailure {
  std::string message;
  std::optional<int> exit_status;
};

// Starts `argv` (argv[0] looked up on PATH) with nothing on its standard input and output, its
// errors going where the app's go, and waits up to `answer_time` for it to end. An exit with
// status 0, or still running then, is success; another status ("{program} failed with status
// {n}"), a signal ("{program} was stopped by signal {n}") or a program that cannot be started
// ("could not start {program}: {reason}") is a failure. The process is reaped whenever it ends.
// Thread-safe; blocks up to `answer_time`, so callers stay off the main loop.
std::expected<void, HandlerFailure> launch_handler(
    const std::vector<std::string>& argv,
    std::chrono::milliseconds answer_time = HANDLER_ANSWER_TIME);

}  // namespace tarnwick::platform
