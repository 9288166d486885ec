#pragma once

#include <string>

#include "storage/sqlite.h"

namespace tarnwick::storage::db_failure {

// What a failure to open or read the history says about its file. Only damage lets the program
// move a history aside: a file that is in use or out of reach now reads fine later, and one that
// failed for a reason of the program's own is no less the user's history.
enum class Kind {
  // The file is not a history that its key reads: malformed, cut short, not a database, or under
  // another key. Waiting does not change that.
  Damage,
  // Nothing is known about the content: the file is locked or busy (another program, or a copy of
  // this one that has not ended, holds it), access is refused, the disk or the file system failed.
  Passing,
  // Neither: a failure of the program or the engine (a schema it cannot apply, a misuse).
  Other,
};

// By the engine's result code, primary or extended; 0 (the driver's own failures) is Other.
Kind of_engine_code(int code);
// Whether the engine's result code says that another connection holds the file's lock: a
// Passing failure that ends as soon as the other lets go.
bool is_in_use_code(int code);

// A failed open of the history: the text of its DbError::Encryption and what it says of the file.
struct Failure {
  std::string text;
  Kind kind = Kind::Other;
};

// The engine's failure, with its message as the text.
Failure of_engine(const sqlite::SqliteError& error);
// A failure of the file system (creating the folder, renaming the file): it says nothing of the
// content, whatever the error.
Failure of_file_system(std::string text);

}  // namespace tarnwick::storage::db_failure
