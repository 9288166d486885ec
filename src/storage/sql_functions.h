#pragma once

#include "storage/sqlite.h"

namespace tarnwick::storage::sql_functions {

// Registers `unicode_lower(x)` on `connection`: NULL stays NULL, text gets the full Unicode
// lower-case mapping (as text::unicode::to_lower), and any other value, or text that is not
// UTF-8, fails the statement. Deterministic and innocuous, so indexes and triggers may use it.
[[nodiscard]] sqlite::Result<void> register_unicode_lower(sqlite3* connection);

}  // namespace tarnwick::storage::sql_functions
