#include "support/left_running_helpers.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string_view>

namespace tarnwick::testing {

namespace {

constexpr std::array<std::string_view, 2> HELPERS = {"in-a-session", "orphaned"};

// Whether the lock of `file` is held by a process.
bool held(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return taken;
}

}  // namespace

LeftRunningHelpers::LeftRunningHelpers(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
  // Takes its lock, says so through the name's pipe, and waits far longer than any test.
  std::ofstream(folder_ / "helper")
      << "#!/bin/sh\nexec 9>\"$1.lock\"\nflock 9\necho $$ > \"$1.pid\"\n"
         "echo > \"$1.ready\"\nexec sleep 600\n";
  std::filesystem::permissions(folder_ / "helper", std::filesystem::perms(0755));
  for (const auto name : HELPERS) {
    ::mkfifo((folder_ / fmt::format("{}.ready", name)).c_str(), 0600);
  }
}

LeftRunningHelpers::~LeftRunningHelpers() {
  for (const auto name : HELPERS) {
    if (!held(folder_ / fmt::format("{}.lock", name))) continue;
    std::ifstream pid_file(folder_ / fmt::format("{}.pid", name));
    pid_t pid = 0;
    if (pid_file >> pid && pid > 0) ::kill(pid, SIGKILL);
  }
}

std::string LeftRunningHelpers::start_lines() const {
  const auto helper = (folder_ / "helper").string();
  const auto in_a_session = (folder_ / HELPERS[0]).string();
  const auto orphaned = (folder_ / HELPERS[1]).string();
  return fmt::format(
      "setsid '{0}' '{1}' >/dev/null &\n"
      "sh -c 'setsid \"$0\" \"$1\" >/dev/null &' '{0}' '{2}'\n"
      "read _ < '{1}.ready'\nread _ < '{2}.ready'\n",
      helper, in_a_session, orphaned);
}

int LeftRunningHelpers::running() const {
  int count = 0;
  for (const auto name : HELPERS) {
    if (held(folder_ / fmt::format("{}.lock", name))) ++count;
  }
  return count;
}

}  // namespace tarnwick::testing
