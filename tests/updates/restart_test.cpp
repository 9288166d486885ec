/*
 * Checks that a relaunch runs whatever build sits at the bundle's program path when it runs, not
 * the build that was there when the path was taken. A child process runs `relaunch`, its output is
 * collected through a pipe, and it is compared before and after `InstallLocation::install`
 * replaces the bundle with version 0.6.0.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/relaunch.h"
#include "platform/app_bundle.h"
#include "platform/install_location.h"
#include "support/app_bundle.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {
namespace {

// Views the string's characters as unsigned bytes without copying them; the span is valid only
// while `text` lives.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs the restart in a child process (it replaces the process) and answers what the started
// program printed, or "(no answer)" when it printed nothing in time.
std::string restart_and_read(const std::filesystem::path& program) {
  int pipe_ends[2];
  // Without a pipe nothing can be read, so the test sees "(no pipe)" instead of a version.
  if (::pipe(pipe_ends) != 0) return "(no pipe)";
  const pid_t child = ::fork();
  // The child sends stdout into the pipe and closes its read end; `relaunch` replaces the child,
  // and `_exit` returns its result only if it does not.
  if (child == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    char name[] = "tarnwick";
    // The arguments array ends with null, as `exec`-style calls require, and has one argument,
    // hence the count of 1.
    char* argv[] = {name, nullptr};
    ::_exit(relaunch(program, 1, argv));
  }
  ::close(pipe_ends[1]);
  std::string out;
  pollfd readable{.fd = pipe_ends[0], .events = POLLIN, .revents = 0};
  // Waits in 100 ms polls for up to 10 s; a poll that times out or fails just loops again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::poll(&readable, 1, 100) <= 0) continue;
    char buffer[256];
    const auto got = ::read(pipe_ends[0], buffer, sizeof buffer);
    // `read` gives 0 once every write end is closed, that is, after the started program has
    // exited.
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  // The child is reaped so that no zombie process is left behind.
  int status = 0;
  ::waitpid(child, &status, 0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out.empty() ? "(no answer)" : out;
}

TEST(RestartTest, TheRestartRunsTheInstalledBuild) {
  TempDir folder;
  const auto bundle = folder.path() / "opt" / "TarnWick";
  mark_bundle(bundle);
  std::filesystem::create_directories(bundle / "bin");
  std::ofstream(bundle / "bin" / "tarnwick") << "#!/bin/sh\necho 0.5.6\n";
  std::filesystem::permissions(bundle / "bin" / "tarnwick", std::filesystem::perms(0755));
  // What this process would run: the program it started as, captured before the update.
  const auto program = platform::bundle_program(bundle);
  ASSERT_EQ(restart_and_read(program), "0.5.6");

  platform::InstallLocation location{bundle, std::make_shared<platform::StandInAdminRights>()};
  ASSERT_TRUE(location.install(bytes_of(make_tar_gz(bundle_entries("0.6.0"))),
                               {.version = "0.6.0", .channel = "stable"}));
  // The same path, now holding the installed 0.6.0 bundle, answers with the new build's version
  // line.
  EXPECT_EQ(restart_and_read(program), "TarnWick 0.6.0");
}

}  // namespace
}  // namespace tarnwick::testing
