/*
 * Turns SIGTERM into a readable descriptor with signalfd and polls it, on a runtime task, beside
 * an eventfd that the app's shutdown token writes to. A signal that arrives first asks the app to
 * quit; a shutdown that comes first ends the task quietly. signalfd only reports a blocked signal,
 * so block_sigterm must run in any thread that could receive it.
 */
#include "sigterm.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stop_token>

#include "lib.h"
#include "log.h"
#include "shell/app.h"

namespace tarnwick {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

sigset_t sigterm_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  return set;
}

enum class Wake { Signal, Shutdown };

// Waits until SIGTERM is pending or the app shuts down.
Wake wait_for_sigterm(const FileDescriptor& signals, const FileDescriptor& shutdown) {
  for (;;) {
    pollfd fds[2] = {{signals.get(), POLLIN, 0}, {shutdown.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Wake::Shutdown;
    }
    // Shutdown wins when both are ready, and any event on the eventfd counts, errors included.
    if (fds[1].revents) return Wake::Shutdown;
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info;
      // The read consumes the pending signal; a short read polls again.
      if (::read(signals.get(), &info, sizeof info) == sizeof info) return Wake::Signal;
    }
  }
}

void watch_for_sigterm(shell::App& app) {
  const sigset_t set = sigterm_set();
  FileDescriptor signals(::signalfd(-1, &set, SFD_CLOEXEC));
  if (!signals.valid()) {
    log::warn(log::LIB, "failed to install SIGTERM handler: {}", std::strerror(errno));
    return;
  }
  FileDescriptor shutdown(::eventfd(0, EFD_CLOEXEC));
  if (!shutdown.valid()) {
    log::warn(log::LIB, "failed to install SIGTERM handler: {}", std::strerror(errno));
    return;
  }
  // If the token has already stopped, the callback runs at once, so poll returns immediately.
  const std::stop_callback wake_on_shutdown(app.shutdown_token(), [&shutdown] {
    const std::uint64_t one = 1;
    (void)!::write(shutdown.get(), &one, sizeof one);
  });
  if (wait_for_sigterm(signals, shutdown) != Wake::Signal) return;
  log::info(log::LIB, "SIGTERM received, shutting down");
  request_quit(app);
}

}  // namespace

// Affects only the calling thread; threads it starts afterwards inherit the mask.
void block_sigterm() {
  const sigset_t set = sigterm_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void install_sigterm_handler(shell::App& app) {
  app.runtime().spawn([&app] { watch_for_sigterm(app); });
}

}  // namespace tarnwick
