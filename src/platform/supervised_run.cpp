#include "platform/supervised_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/child_process.h"

namespace tarnwick::platform {

namespace {

// Everything below until `supervise` runs in the supervisor, a fork of a threaded program: it
// calls nothing but system calls (no allocation, no lock another thread may have held).

// How often the supervisor looks again for a child it could not end yet.
constexpr int RETRY_MS = 10;

struct DirEntry64 {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// The number `text` spells, or -1 when it is not a plain decimal number.
pid_t number_of(const char* text) {
  pid_t value = 0;
  if (*text == '\0') return -1;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9' || value > 100'000'000) return -1;
    value = value * 10 + (*text - '0');
  }
  return value;
}

// The parent of the process `name` ("1234") as /proc says, or -1.
pid_t parent_of(int proc, const char* name) {
  char path[32];
  std::size_t length = 0;
  for (; name[length] != '\0' && length < 16; ++length) path[length] = name[length];
  std::memcpy(path + length, "/stat", 6);
  const int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char stat[512];
  const auto got = ::read(fd, stat, sizeof stat - 1);
  ::close(fd);
  if (got <= 0) return -1;
  stat[got] = '\0';
  // "pid (name) state ppid ...": the name may hold anything, so its end is the last ")".
  const char* after_name = nullptr;
  for (const char* at = stat; *at != '\0'; ++at) {
    if (*at == ')') after_name = at;
  }
  if (after_name == nullptr || after_name[1] != ' ' || after_name[2] == '\0' ||
      after_name[3] != ' ') {
    return -1;
  }
  pid_t parent = 0;
  for (const char* at = after_name + 4; *at >= '0' && *at <= '9'; ++at) {
    parent = parent * 10 + (*at - '0');
  }
  return parent;
}

// Sends SIGKILL to every child of this process: how many took it, or -1 when /proc cannot be read.
int kill_children(pid_t self) {
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return -1;
  alignas(DirEntry64) char buffer[4096];
  int signalled = 0;
  for (;;) {
    const long got = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const DirEntry64*>(buffer + at);
      at += entry->length;
      const pid_t pid = number_of(entry->name);
      if (pid > 0 && parent_of(proc, entry->name) == self && ::kill(pid, SIGKILL) == 0) {
        ++signalled;
      }
    }
  }
  ::close(proc);
  return signalled;
}

// Ends every child of this process, and so, as their children become its own, every descendant.
// A child not ended yet (one the listing missed, one it may not signal) is looked for again until
// the caller hangs up on `control`.
void end_descendants(int control) {
  const pid_t self = ::getpid();
  for (;;) {
    const int signalled = kill_children(self);
    if (signalled < 0) return;
    int status = 0;
    // A child that took SIGKILL ends, so the wait for it ends too.
    const pid_t reaped = ::waitpid(-1, &status, signalled > 0 ? 0 : WNOHANG);
    if (reaped < 0 && errno == EINTR) continue;
    if (reaped < 0) return;  // no child is left
    if (reaped == 0) {
      pollfd hung_up{.fd = control, .events = POLLIN, .revents = 0};
      if (::poll(&hung_up, 1, RETRY_MS) > 0) return;
    }
  }
}

// Closes every descriptor from 3 up but `first` and `second` (both above 2).
void keep_only(int first, int second) {
  const auto low = static_cast<unsigned>(std::min(first, second));
  const auto high = static_cast<unsigned>(std::max(first, second));
  if (low > 3) ::close_range(3, low - 1, 0);
  if (high > low + 1) ::close_range(low + 1, high - 1, 0);
  ::close_range(high + 1, ~0U, 0);
}

void send_end(int control, const RunEnd& end) {
  (void)::send(control, &end, sizeof end, MSG_NOSIGNAL);
}

// Waits until the program `pid` ends, or the caller hangs up on `control`: its wait status, or
// none.
bool wait_for_program(pid_t pid, int control, int& status) {
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool exited = false;
  for (;;) {
    std::array<pollfd, 2> watched = {pollfd{.fd = control, .events = POLLIN, .revents = 0},
                                     pollfd{.fd = ended, .events = POLLIN, .revents = 0}};
    // Without a process descriptor (an old kernel) the program is looked at now and then.
    if (::poll(watched.data(), watched.size(), ended < 0 ? RETRY_MS : -1) < 0 && errno != EINTR) {
      break;
    }
    if (ended < 0 || watched[1].revents != 0) {
      pid_t reaped = 0;
      while ((reaped = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
      }
      if (reaped == pid) {
        exited = true;
        break;
      }
    }
    if (watched[0].revents != 0) break;
  }
  if (ended >= 0) ::close(ended);
  return exited;
}

[[noreturn]] void supervise(const char* program, char* const* argv, char* const* envp, int control,
                            int output) {
  // Out of the caller's process group: a signal to that group (a terminal's Ctrl-C) must not end
  // the supervisor before it has ended what the program started.
  ::setpgid(0, 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  control = control > 2 ? control : ::fcntl(control, F_DUPFD_CLOEXEC, 3);
  output = output > 2 ? output : ::fcntl(output, F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int standard = 0; standard <= 2; ++standard) ::dup2(null, standard);
  keep_only(control, output);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  int exec_pipe[2];
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) {
    send_end(control, {.start_error = errno});
    ::_exit(0);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(output, STDOUT_FILENO);
    ::execve(program, argv, envp);
    const int error = errno;
    (void)::write(exec_pipe[1], &error, sizeof error);
    ::_exit(127);
  }
  const int fork_error = errno;
  ::close(output);
  ::close(exec_pipe[1]);
  RunEnd end;
  if (pid < 0) {
    send_end(control, {.start_error = fork_error});
    ::_exit(0);
  }
  int exec_error = 0;
  ssize_t got = 0;
  while ((got = ::read(exec_pipe[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  bool ended = false;
  bool collected = false;
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    end.start_error = exec_error;
    ended = true;
  } else {
    ended = collected = wait_for_program(pid, control, end.status);
  }
  // The program first, by its number while it is still this process's child to collect: ended
  // even where /proc cannot list what it started.
  if (!collected) ::kill(pid, SIGKILL);
  end_descendants(control);
  if (ended) send_end(control, end);
  ::_exit(0);
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::expected<SupervisedRun, std::string> SupervisedRun::start(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& environment, int output) {
  // Everything the supervisor needs is made before it is forked.
  auto arg_texts = args;
  auto environment_texts = environment;
  const auto argv = pointers_to(arg_texts);
  const auto envp = pointers_to(environment_texts);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return std::unexpected(std::string(std::strerror(errno)));
  }
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);
  const pid_t supervisor = ::fork();
  if (supervisor < 0) return std::unexpected(std::string(std::strerror(errno)));
  if (supervisor == 0) supervise(program.c_str(), argv.data(), envp.data(), theirs.get(), output);
  return SupervisedRun(supervisor, std::move(ours));
}

SupervisedRun::SupervisedRun(SupervisedRun&& other) noexcept
    : supervisor_(std::exchange(other.supervisor_, -1)), control_(std::move(other.control_)) {}

SupervisedRun::~SupervisedRun() {
  if (supervisor_ <= 0) return;
  // Hung up on, the supervisor ends what is left of the run and itself.
  control_.reset();
  (void)wait_for_exit(supervisor_);
}

std::expected<RunEnd, std::string> SupervisedRun::end() {
  RunEnd end;
  ssize_t got = 0;
  while ((got = ::recv(control_.get(), &end, sizeof end, MSG_WAITALL)) < 0 && errno == EINTR) {
  }
  if (got != static_cast<ssize_t>(sizeof end)) {
    return std::unexpected(std::string("its supervisor ended without saying how it ended"));
  }
  return end;
}

}  // namespace tarnwick::platform
