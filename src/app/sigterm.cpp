#include "app/sigterm.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stop_token>

#include "app/lib.h"
#include "base/log.h"
#include "shell/app.h"
#include "tray/quit.h"

namespace tarnwick {

namespace {

// The handler's only way out is an async-signal-safe write to this pipe, which the watcher reads.
// Blocking the signal for a signalfd instead would pass the blocked mask on to every program the
// app starts (the opener's file manager would then ignore SIGTERM). The pipe stays open for the
// life of the process: the handler may run at any time, and a closed descriptor's number could be
// reused by another file.
std::atomic<int> SIGNAL_PIPE_WRITE_END{-1};

void on_sigterm(int) {
  const int saved_errno = errno;
  const char byte = 1;
  (void)!::write(SIGNAL_PIPE_WRITE_END.load(), &byte, 1);
  errno = saved_errno;
}

// Gives the pipe's read end.
std::expected<int, std::string> install_handler() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    return std::unexpected(std::string(std::strerror(errno)));
  SIGNAL_PIPE_WRITE_END.store(ends[1]);
  struct sigaction action {};
  action.sa_handler = on_sigterm;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGTERM, &action, nullptr) != 0)
    return std::unexpected(std::string(std::strerror(errno)));
  return ends[0];
}

class EventFd {
 public:
  EventFd() : fd_(::eventfd(0, EFD_CLOEXEC)) {}
  EventFd(const EventFd&) = delete;
  EventFd& operator=(const EventFd&) = delete;
  ~EventFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void notify() const {
    const std::uint64_t one = 1;
    (void)!::write(fd_, &one, sizeof one);
  }

 private:
  int fd_;
};

enum class Wake { Signal, Shutdown };

// Waits until SIGTERM arrived or the app shuts down.
Wake wait_for_sigterm(int signals, const EventFd& shutdown) {
  for (;;) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {shutdown.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Wake::Shutdown;
    }
    if (fds[1].revents) return Wake::Shutdown;
    char byte;
    if ((fds[0].revents & POLLIN) && ::read(signals, &byte, 1) == 1) return Wake::Signal;
  }
}

void watch_for_sigterm(shell::App& app, int signals, const EventFd& shutdown) {
  const std::stop_callback wake_on_shutdown(app.shutdown_token(),
                                            [&shutdown] { shutdown.notify(); });
  if (wait_for_sigterm(signals, shutdown) != Wake::Signal) return;
  log::info(log::LIB, "SIGTERM received, shutting down");
  request_quit(app);
}

}  // namespace

void install_sigterm_handler(shell::App& app) {
  // Installed before the app reports ready, so that a SIGTERM sent from then on is never the
  // default one that ends the process without its clean-up.
  auto shutdown = std::make_shared<const EventFd>();
  if (!shutdown->valid()) {
    log::warn(log::LIB, "failed to install SIGTERM handler: {}", std::strerror(errno));
    return;
  }
  auto signals = install_handler();
  if (!signals) {
    log::warn(log::LIB, "failed to install SIGTERM handler: {}", signals.error());
    return;
  }
  app.runtime().spawn([&app, signals = *signals, shutdown = std::move(shutdown)] {
    watch_for_sigterm(app, signals, *shutdown);
  });
}

}  // namespace tarnwick
