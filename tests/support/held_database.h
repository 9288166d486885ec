#pragma once

#include <sys/types.h>

#include <filesystem>

namespace tarnwick::testing {

// Another process in the middle of writing the SQLite (SQLCipher) database file at `path`: a
// forked child holds, until `release`, the exclusive lock that SQLite's Unix locking takes on the
// file to write it, so every connection of this or any other process that reads the file waits
// and gives up with "database is locked" once its busy timeout has passed. The child does nothing
// but take the lock and wait (it shares none of this process's open files), so it is safe to fork
// from a process with threads. Throws when the lock cannot be taken.
class DatabaseHeldElsewhere {
 public:
  // What the other process does: writes (the exclusive lock: nobody reads or writes), or only
  // reads (the shared lock of a reader: others read beside it, but no write can be stored until it
  // lets go).
  enum class Hold { Writing, Reading };

  // When the lock is taken: at once (throwing when another connection has it), or as soon as the
  // connections that have it now let go (the app's own, in the middle of an operation).
  enum class Take { AtOnce, WhenFree };

  explicit DatabaseHeldElsewhere(const std::filesystem::path& path, Hold hold = Hold::Writing,
                                 Take take = Take::AtOnce);
  DatabaseHeldElsewhere(const DatabaseHeldElsewhere&) = delete;
  DatabaseHeldElsewhere& operator=(const DatabaseHeldElsewhere&) = delete;
  ~DatabaseHeldElsewhere();

  // Ends the child, which lets go of the lock; returns once it has. Idempotent.
  void release();

 private:
  pid_t child_ = -1;
  int release_fd_ = -1;  // the child holds the lock until this closes
};

}  // namespace tarnwick::testing
