#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform {

// Why an answer is missing when the program ended well without printing it.
inline constexpr std::string_view PRINTED_NOTHING = "it printed nothing";

// What a program's answer can be; more output is not read.
inline constexpr std::size_t OUTPUT_LIMIT = 4096;

// Runs `program FLAGS...` (queries such as `--version` that each print one line and end) in one
// run and answers what it printed, as it printed it (its first OUTPUT_LIMIT bytes). The program
// runs as for program_answer, and the run fails as that says, but for printing nothing. One run
// under one limit: a loaded machine starts a program slowly.
[[nodiscard]] std::expected<std::string, std::string> program_output(
    const std::filesystem::path& program, std::span<const std::string_view> flags,
    std::chrono::milliseconds limit);

// program_output, answering the first line it printed for each flag, trimmed, in the order asked;
// a line it did not print is empty.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> program_answers(
    const std::filesystem::path& program, std::span<const std::string_view> flags,
    std::chrono::milliseconds limit);

// Runs `program FLAG` (a query such as `--version` that prints one line and ends) and answers the
// first line it printed, trimmed. The program gets no input, no environment but PATH (no display,
// home or session bus: a program that ignored the flag could not start an app) under a supervisor
// (SupervisedRun) that ends it, and everything it started, once it has ended or has not ended
// within `limit`: nothing it started is left running when the answer comes. Fails,
// saying why ("it ended with a failure"), when it cannot start, does not end in time, ends with a
// failure or prints nothing. Blocking; thread-safe.
[[nodiscard]] std::expected<std::string, std::string> program_answer(
    const std::filesystem::path& program, std::string_view flag, std::chrono::milliseconds limit);

// What `program --version` answers (program_answer).
[[nodiscard]] std::expected<std::string, std::string> program_version(
    const std::filesystem::path& program, std::chrono::milliseconds limit);

}  // namespace tarnwick::platform
