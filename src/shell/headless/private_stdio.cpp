/*
 * Moves the channel off descriptors 0 and 1 onto close-on-exec copies, then points standard input
 * at /dev/null and standard output at standard error. ChannelFds owns the two copies and is shared
 * by the writer lambda and the hand-back lambda, so the copies close only once both are gone.
 * hand_back duplicates the copies back onto 0 and 1.
 */
#include "shell/headless/private_stdio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/log.h"

namespace tarnwick::shell::headless {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::shell::private_stdio";

// Descriptors of the channel, closed with the channel's writer.
class ChannelFds {
 public:
  ChannelFds(int input, int output) : input_(input), output_(output) {}
  ~ChannelFds() {
    ::close(input_);
    ::close(output_);
  }
  // Copying is deleted so the two descriptors are never closed twice.
  ChannelFds(const ChannelFds&) = delete;
  ChannelFds& operator=(const ChannelFds&) = delete;

  int input() const { return input_; }

  void hand_back() const {
    ::dup2(input_, STDIN_FILENO);
    ::dup2(output_, STDOUT_FILENO);
  }

  void write_line(const std::string& line) const {
    const std::string text = line + '\n';
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t count = ::write(output_, text.data() + written, text.size() - written);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return;  // the reader is gone: nothing left to tell it
      written += static_cast<std::size_t>(count);
    }
  }

 private:
  int input_;
  int output_;
};

// Takes the lowest free descriptor at or above 3, so the copy never lands on 0, 1 or 2 and is not
// passed on through exec.
int private_copy(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

// Points standard input at an empty source and standard output at standard error.
bool release_stdio() {
  const int empty = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (empty < 0) return false;
  const bool moved = ::dup2(empty, STDIN_FILENO) >= 0 && ::dup2(STDERR_FILENO, STDOUT_FILENO) >= 0;
  ::close(empty);
  return moved;
}

}  // namespace

PrivateChannel channel_on_private_stdio() {
  // Flushes first so text already buffered for stdout reaches its old destination rather than
  // standard error.
  std::fflush(stdout);
  const int input = private_copy(STDIN_FILENO);
  const int output = private_copy(STDOUT_FILENO);
  if (input < 0 || output < 0) {
    // errno is saved before close can overwrite it.
    const int error = errno;
    if (input >= 0) ::close(input);
    if (output >= 0) ::close(output);
    log::warn(LOG_TARGET, "the channel stays on standard input and output: {}",
              std::strerror(error));
    return {HeadlessChannel::on_stdio(), [] {}};
  }
  // A failed release only warns, and the channel still runs on its private copies.
  if (!release_stdio()) {
    log::warn(LOG_TARGET, "standard input and output could not be released: {}",
              std::strerror(errno));
  }
  auto fds = std::make_shared<ChannelFds>(input, output);
  return {std::make_shared<HeadlessChannel>(
              fds->input(), [fds](const std::string& line) { fds->write_line(line); }),
          [fds] { fds->hand_back(); }};
}

}  // namespace tarnwick::shell::headless
