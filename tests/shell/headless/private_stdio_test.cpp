#include "shell/headless/private_stdio.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

namespace tarnwick::shell::headless {
namespace {

// Everything written to `fd` until its writers are gone, or until the time is up.
std::string read_all(int fd, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::array<char, 4096> buffer{};
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  return text;
}

// A process whose standard input, output and error are pipes: it takes the channel private, lets
// a child process write to standard output and read standard input, then answers on the channel.
TEST(PrivateStdio, ChildProcessesCannotReachTheChannel) {
  int in[2], out[2], err[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    auto channel = channel_on_private_stdio().channel;
    const int status = std::system("echo stray; if read call; then echo \"child read $call\"; fi");
    channel->write({{"id", 1}, {"ok", status == 0}});
    ::_exit(0);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The child may be gone before the call is written (a loaded machine schedules it first): the
  // write then finds no reader, which is no failure of what is tested.
  const auto previous_pipe_handler = ::signal(SIGPIPE, SIG_IGN);
  const std::string call = "{\"id\":2,\"invoke\":\"get_settings\"}\n";
  const ssize_t written = ::write(in[1], call.data(), call.size());
  const int write_error = errno;
  ::signal(SIGPIPE, previous_pipe_handler);
  if (written < 0) {
    ASSERT_EQ(write_error, EPIPE);
  } else {
    ASSERT_EQ(written, static_cast<ssize_t>(call.size()));
  }
  const std::string channel = read_all(out[0]);
  const std::string errors = read_all(err[0]);
  ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(channel, "{\"id\":1,\"ok\":true}\n");
  EXPECT_NE(errors.find("stray"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("child read"), std::string::npos) << errors;
}

}  // namespace
}  // namespace tarnwick::shell::headless
