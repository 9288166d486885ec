#include "support/display_turn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tarnwick::testing {

namespace {

// One lock file per display, in /tmp rather than the test's own temporary folder, which differs
// between the processes that must take turns.
std::string lock_path() {
  const char* display = std::getenv("DISPLAY");
  return std::string("/tmp/tarnwick-tests-display") + (display ? display : "") + ".lock";
}

}  // namespace

DisplayTurn::DisplayTurn() : fd_(::open(lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
  // Without the lock file the test still runs, as it did before there were turns.
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

DisplayTurn::~DisplayTurn() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tarnwick::testing
