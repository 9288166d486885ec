#include "platform/opener_xdg.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace tarnwick::platform {

std::expected<void, std::string> XdgOpener::open(std::string_view target) {
  std::string program = "xdg-open";
  std::string argument(target);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (const int failed = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ)) {
    return std::unexpected(std::string(std::strerror(failed)));
  }
  // Nobody waits for the handler, but its exit must still be collected.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace tarnwick::platform
