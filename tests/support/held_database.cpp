#include "support/held_database.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace tarnwick::testing {

namespace {

// SQLite's lock bytes (os_unix.c): the pending byte, the reserved byte and the 510 bytes of the
// shared range after them. An exclusive lock is a write lock over all of them; a reader's shared
// lock is a read lock over the shared range.
constexpr off_t PENDING_BYTE = 0x40000000;
constexpr off_t SHARED_FIRST = PENDING_BYTE + 2;
constexpr off_t SHARED_SIZE = 510;
constexpr off_t LOCK_BYTES = 2 + SHARED_SIZE;

// In the forked child: only calls that are safe after a fork from a process with threads.
[[noreturn]] void hold_lock(const char* path, bool reading, bool when_free, int held,
                            int released) {
  // The child's ends become its standard input and output; every other descriptor of the parent
  // goes, so that the child keeps no pipe of another child open.
  ::dup2(released, STDIN_FILENO);
  ::dup2(held, STDOUT_FILENO);
  ::close_range(3, ~0U, 0);
  const int fd = ::open(path, O_RDWR);
  struct flock lock {};
  lock.l_type = reading ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = reading ? SHARED_FIRST : PENDING_BYTE;
  lock.l_len = reading ? SHARED_SIZE : LOCK_BYTES;
  int locked = -1;
  if (fd >= 0) {
    do {
      locked = ::fcntl(fd, when_free ? F_SETLKW : F_SETLK, &lock);
    } while (locked != 0 && errno == EINTR);
  }
  const char taken = locked == 0 ? 1 : 0;
  (void)!::write(STDOUT_FILENO, &taken, 1);
  char byte = 0;
  while (::read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
  }
  ::_exit(0);
}

}  // namespace

DatabaseHeldElsewhere::DatabaseHeldElsewhere(const std::filesystem::path& path, Hold hold,
                                             Take take) {
  const std::string name = path.string();
  int held[2], released[2];
  if (::pipe2(held, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(released, O_CLOEXEC) != 0) {
    ::close(held[0]);
    ::close(held[1]);
    throw std::runtime_error("pipe failed");
  }
  child_ = ::fork();
  if (child_ == 0)
    hold_lock(name.c_str(), hold == Hold::Reading, take == Take::WhenFree, held[1], released[0]);
  ::close(held[1]);
  ::close(released[0]);
  release_fd_ = released[1];
  char taken = 0;
  const bool answered = child_ > 0 && ::read(held[0], &taken, 1) == 1;
  ::close(held[0]);
  if (!answered || taken != 1) {
    release();
    throw std::runtime_error("could not lock " + name + " from another process");
  }
}

DatabaseHeldElsewhere::~DatabaseHeldElsewhere() { release(); }

void DatabaseHeldElsewhere::release() {
  if (release_fd_ >= 0) ::close(release_fd_);
  release_fd_ = -1;
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
  child_ = -1;
}

}  // namespace tarnwick::testing
