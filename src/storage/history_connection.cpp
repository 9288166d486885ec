#include "storage/history_connection.h"

#include <fmt/format.h>

#include "base/try.h"
#include "storage/sql_functions.h"

namespace tarnwick::storage::history_connection {

sqlite::Result<void> configure(sqlite3* connection) {
  TRY_VOID(sql_functions::register_unicode_lower(connection));
  // The default cache (2 MiB) is smaller than one pass over a large history, so every search
  // read the table again from the file, and on SQLCipher decrypted and authenticated each page
  // again. A negative size is in KiB.
  return sqlite::execute_batch(connection, fmt::format("PRAGMA cache_size = -{}", PAGE_CACHE_KIB));
}

}  // namespace tarnwick::storage::history_connection
