#include "platform/program_version.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "base/unique_fd.h"
#include "platform/child_process.h"

namespace tarnwick::platform {

namespace {

// What a version line can be; more output is not read.
constexpr std::size_t OUTPUT_LIMIT = 4096;

// The started program, leader of its own process group; the group is killed on every way out
// (a `--version` answer needs no helper left running) and the program collected.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid), group_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    ::kill(-group_, SIGKILL);
    if (pid_ > 0) (void)wait();
  }
  // The exit status, once the program has ended.
  int wait() {
    const int status = wait_for_exit(pid_);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
  pid_t group_;
};

std::string trimmed(std::string_view line) {
  const auto space = [](char c) { return c == ' ' || c == '\r' || c == '\t'; };
  while (!line.empty() && space(line.back())) line.remove_suffix(1);
  while (!line.empty() && space(line.front())) line.remove_prefix(1);
  return std::string(line);
}

// The first `count` lines of `output`, trimmed; a line it does not hold is empty.
std::vector<std::string> first_lines(std::string_view output, std::size_t count) {
  std::vector<std::string> lines;
  while (lines.size() < count) {
    const auto end = output.find('\n');
    lines.push_back(trimmed(output.substr(0, end)));
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
  }
  return lines;
}

std::unexpected<std::string> failure(std::string why) { return std::unexpected(std::move(why)); }

}  // namespace

std::expected<std::vector<std::string>, std::string> program_answers(
    const std::filesystem::path& program, std::span<const std::string_view> flags,
    std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return failure(std::strerror(errno));
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);

  SpawnFileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const char* path = std::getenv("PATH");
  std::string path_entry = std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin");
  std::string program_text = program.string();
  std::vector<std::string> flag_texts(flags.begin(), flags.end());
  std::vector<char*> argv = {program_text.data()};
  for (auto& flag : flag_texts) argv.push_back(flag.data());
  argv.push_back(nullptr);
  std::array<char*, 2> envp = {path_entry.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program_text.c_str(), actions.get(), &attributes,
                                    argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return failure(fmt::format("it cannot start: {}", std::strerror(spawned)));
  Child child(pid);
  write_end.reset();

  // The program's end is watched through a process descriptor, so the wait needs no polling.
  UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  std::string output;
  const auto read_some = [&] {
    char buffer[512];
    const auto got = ::read(read_end.get(), buffer, sizeof buffer);
    if (got <= 0) return false;
    if (output.size() < OUTPUT_LIMIT) output.append(buffer, static_cast<std::size_t>(got));
    return true;
  };
  bool output_open = true;
  bool exited = false;
  while (!exited) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return failure(fmt::format("no answer within {} ms", limit.count()));
    std::array<pollfd, 2> watched = {
        pollfd{.fd = output_open ? read_end.get() : -1, .events = POLLIN, .revents = 0},
        pollfd{.fd = ended.get(), .events = POLLIN, .revents = 0}};
    if (::poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      return failure(std::strerror(errno));
    }
    if (watched[0].revents != 0 && !read_some()) output_open = false;
    // Without a process descriptor (an old kernel) the end of the output stands for the end.
    exited = watched[1].revents != 0 || (ended.get() < 0 && !output_open);
  }
  // What the program wrote before it ended is in the pipe; a child it left behind may hold the
  // pipe open, so nothing more is waited for.
  while (output_open) {
    pollfd readable{.fd = read_end.get(), .events = POLLIN, .revents = 0};
    if (::poll(&readable, 1, 0) <= 0 || !read_some()) break;
  }
  const int status = child.wait();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return failure("it ended with a failure");
  return first_lines(output, flags.size());
}

std::expected<std::string, std::string> program_answer(const std::filesystem::path& program,
                                                       std::string_view flag,
                                                       std::chrono::milliseconds limit) {
  auto answers = program_answers(program, std::span(&flag, 1), limit);
  if (!answers) return failure(std::move(answers.error()));
  if (answers->front().empty()) return failure(std::string(PRINTED_NOTHING));
  return std::move(answers->front());
}

std::expected<std::string, std::string> program_version(const std::filesystem::path& program,
                                                        std::chrono::milliseconds limit) {
  return program_answer(program, "--version", limit);
}

}  // namespace tarnwick::platform
