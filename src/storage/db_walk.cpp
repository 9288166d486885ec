// The walk over the whole history, read one row at a time under one hold of the lock, so a
// reader of the walk (the Markdown export) sees one consistent state without holding the history
// in memory.

#include <algorithm>

#include "storage/db.h"
#include "try.h"

namespace tarnwick::storage::db {

namespace {

constexpr std::string_view COUNT_ALL = "SELECT COUNT(*) FROM transcripts";
constexpr std::string_view SELECT_ALL =
    "SELECT id, raw_text, final_text, timestamp, duration_secs, language, word_count, "
    "audio_path, audio_saved, status, error FROM transcripts ORDER BY timestamp DESC, id DESC";

}  // namespace

DbResult<int64_t> Database::for_each_transcript(const TranscriptVisitor& visit) {
  return with_connection([&](sqlite3* connection) -> DbResult<int64_t> {
    auto count = TRY(sqlite::Statement::prepare(connection, COUNT_ALL));
    const int64_t total = std::max<int64_t>(
        0, TRY(count.one<int64_t>([](const sqlite::Statement& row) { return row.int64_at(0); })));
    auto rows = TRY(sqlite::Statement::prepare(connection, SELECT_ALL));
    int64_t visited = 0;
    while (TRY(rows.step())) {
      const auto record = TRY(row_to_transcript(rows));
      visit(total, record);
      ++visited;
    }
    return visited;
  });
}

}  // namespace tarnwick::storage::db
