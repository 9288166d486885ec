/*
 * Runs a program under a supervisor with its standard output on a pipe, reads that output until
 * the program ends or one deadline passes, then checks how it ended. program_output returns the
 * raw text, capped at OUTPUT_LIMIT; program_answers splits it into one trimmed line per flag;
 * program_answer and program_version ask for one flag and reject an empty answer.
 */
#include "platform/program_version.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/unique_fd.h"
#include "platform/supervised_run.h"

namespace tarnwick::platform {

namespace {

std::string trimmed(std::string_view line) {
  // Only spaces, tabs and carriage returns are trimmed, so "1.2\r" gives "1.2".
  const auto space = [](char c) { return c == ' ' || c == '\r' || c == '\t'; };
  while (!line.empty() && space(line.back())) line.remove_suffix(1);
  while (!line.empty() && space(line.front())) line.remove_prefix(1);
  return std::string(line);
}

// The first `count` lines of `output`, trimmed; a line it does not hold is empty.
std::vector<std::string> first_lines(std::string_view output, std::size_t count) {
  std::vector<std::string> lines;
  // Always yields exactly count lines: past the end, find gives npos and the rest, possibly empty,
  // is taken, so "1.2\n" with count 2 gives {"1.2", ""}.
  while (lines.size() < count) {
    const auto end = output.find('\n');
    lines.push_back(trimmed(output.substr(0, end)));
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
  }
  return lines;
}

std::unexpected<std::string> failure(std::string why) { return std::unexpected(std::move(why)); }

}  // namespace

std::expected<std::string, std::string> program_output(const std::filesystem::path& program,
                                                       std::span<const std::string_view> flags,
                                                       std::chrono::milliseconds limit) {
  // One deadline for the whole run, so interrupted polls and reads all share the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return failure(std::strerror(errno));
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  const char* path = std::getenv("PATH");
  std::vector<std::string> args = {program.string()};
  args.insert(args.end(), flags.begin(), flags.end());
  // The program gets PATH alone, or /usr/bin:/bin when this process has none, and writes into the
  // pipe's write end.
  auto run = SupervisedRun::start(
      program.string(), args, {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")},
      write_end.get());
  if (!run) return failure(fmt::format("it cannot start: {}", run.error()));
  // Our copy of the write end is closed so reading reaches end-of-file once the program's side is
  // closed.
  write_end.reset();

  std::string output;
  const auto read_some = [&] {
    char buffer[512];
    const auto got = ::read(read_end.get(), buffer, sizeof buffer);
    if (got <= 0) return false;
    // Past OUTPUT_LIMIT reading goes on but the bytes are dropped, so the pipe keeps draining
    // while the program runs.
    if (output.size() < OUTPUT_LIMIT) {
      output.append(buffer, std::min(static_cast<std::size_t>(got), OUTPUT_LIMIT - output.size()));
    }
    return true;
  };
  bool output_open = true;
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Returning here destroys run, whose destructor hangs up on the supervisor so it ends the
    // program and what it started.
    if (left.count() <= 0) return failure(fmt::format("no answer within {} ms", limit.count()));
    // Once the output closed its descriptor is -1, which poll ignores, so only the end of the run
    // is awaited.
    std::array<pollfd, 2> watched = {
        pollfd{.fd = output_open ? read_end.get() : -1, .events = POLLIN, .revents = 0},
        pollfd{.fd = run->ended_fd(), .events = POLLIN, .revents = 0}};
    if (::poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0) {
      // The remaining time is recomputed on the next pass.
      if (errno == EINTR) continue;
      return failure(std::strerror(errno));
    }
    if (watched[0].revents != 0 && !read_some()) output_open = false;
    ended = watched[1].revents != 0;
  }
  // Everything the program started has ended with it, so what it wrote is in the pipe; were the
  // pipe handed on to a process of no one's, nothing more is waited for.
  while (output_open) {
    pollfd readable{.fd = read_end.get(), .events = POLLIN, .revents = 0};
    // A zero timeout only takes what is already in the pipe.
    if (::poll(&readable, 1, 0) <= 0 || !read_some()) break;
  }
  const auto end = run->end();
  if (!end) return failure(end.error());
  if (end->start_error != 0) {
    return failure(fmt::format("it cannot start: {}", std::strerror(end->start_error)));
  }
  // An end by a signal counts as failure, as does any nonzero exit status.
  if (!WIFEXITED(end->status) || WEXITSTATUS(end->status) != 0) {
    return failure("it ended with a failure");
  }
  return output;
}

std::expected<std::vector<std::string>, std::string> program_answers(
    const std::filesystem::path& program, std::span<const std::string_view> flags,
    std::chrono::milliseconds limit) {
  auto output = program_output(program, flags, limit);
  if (!output) return failure(std::move(output.error()));
  return first_lines(*output, flags.size());
}

std::expected<std::string, std::string> program_answer(const std::filesystem::path& program,
                                                       std::string_view flag,
                                                       std::chrono::milliseconds limit) {
  auto answers = program_answers(program, std::span(&flag, 1), limit);
  if (!answers) return failure(std::move(answers.error()));
  // An empty first line, as from a program that printed only "\n", fails with PRINTED_NOTHING.
  if (answers->front().empty()) return failure(std::string(PRINTED_NOTHING));
  return std::move(answers->front());
}

std::expected<std::string, std::string> program_version(const std::filesystem::path& program,
                                                        std::chrono::milliseconds limit) {
  return program_answer(program, "--version", limit);
}

}  // namespace tarnwick::platform
