#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// Runs `program FLAG` (a query such as `--version` that prints one line and ends) and answers the
// first line it printed, trimmed. The program gets no input, no environment but PATH (no display,
// home or session bus: a program that ignored the flag could not start an app) and a process group
// of its own, which is killed once the program has ended, or has not ended within `limit`. Fails,
// saying why ("it ended with a failure"), when it cannot start, does not end in time, ends with a
// failure or prints nothing. Blocking; thread-safe.
[[nodiscard]] std::expected<std::string, std::string> program_answer(
    const std::filesystem::path& program, std::string_view flag, std::chrono::milliseconds limit);

// What `program --version` answers (program_answer).
[[nodiscard]] std::expected<std::string, std::string> program_version(
    const std::filesystem::path& program, std::chrono::milliseconds limit);

}  // namespace tarnwick::platform
