#pragma once

#include "storage/sqlite.h"

namespace tarnwick::storage::history_connection {

// The page cache of a history connection, in KiB: room for the whole history of a heavy user
// (100,000 transcripts take about 11 MiB), so that repeated searches and statistics find their
// pages already read and decrypted. Filled only as pages are read.
inline constexpr int PAGE_CACHE_KIB = 32 * 1024;

// Readies a freshly opened (and, when encrypted, keyed) history connection for the database's
// queries: registers `unicode_lower` and sizes the page cache. Encrypted and plain connections
// get the same settings, so that they differ only by the encryption.
[[nodiscard]] sqlite::Result<void> configure(sqlite3* connection);

}  // namespace tarnwick::storage::history_connection
