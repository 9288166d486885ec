/*
 * Sorts the engine's result codes and file-system errors into the three kinds of failure, so that
 * only a code saying the file itself is bad can lead to the history being moved aside.
 */
#include "storage/db_failure.h"

#include <sqlite3.h>

#include <utility>

namespace tarnwick::storage::db_failure {

Kind of_engine_code(int code) {
  // Only the low byte, the primary code, is compared, so an extended code such as
  // SQLITE_IOERR_READ counts as SQLITE_IOERR.
  switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Kind::Damage;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOLFS:
    case SQLITE_NOMEM:
      return Kind::Passing;
    default:
      return Kind::Other;
  }
}

bool is_in_use_code(int code) {
  return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

Failure of_engine(const sqlite::SqliteError& error) {
  return {.text = error.message, .kind = of_engine_code(error.code)};
}

Failure of_file_system(std::string text) {
  return {.text = std::move(text), .kind = Kind::Passing};
}

}  // namespace tarnwick::storage::db_failure
