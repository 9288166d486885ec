/*
 * Registers the pages' commands that read transcripts and statistics from the account's history
 * database, plus copying the newest transcript and deleting one. Each command resolves the
 * database through the application state, reads its arguments, and calls one Database method. A
 * database failure becomes AppError::from_db before anything reaches the page. Paged listings
 * clamp their arguments in `paging` and pair a page of items with a total in `transcript_page`.
 * Statistics that depend on the date are given the app clock's UTC time at the moment of the call.
 */
#include "commands/stats.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/transcript_row.h"
#include "dictation/app_state.h"
#include "shell/app.h"
#include "storage/db.h"

namespace tarnwick::commands::stats {

namespace {

using bindings::Call;
using bindings::CommandOutcome;
using storage::db::Database;
using storage::db::DbResult;

// Limits the page size. For example, a limit of 0 becomes 1 and a limit of 500 becomes 100.
constexpr int64_t MIN_PAGE_LIMIT = 1;
constexpr int64_t MAX_PAGE_LIMIT = 100;

// The history database of the application state.
error::AppResult<std::shared_ptr<Database>> database(const Call& call) {
  // A failed state lookup is returned to the page before any database is touched.
  auto state = TRY(call.state<dictation::AppState>());
  // The shared pointer keeps this history's database alive for as long as the command holds it.
  return dictation::account_history(state.get());
}

// A database result as the page receives it: the record as JSON, or the error's display text.
template <typename T>
CommandOutcome answer(DbResult<T> result) {
  // Every statistics command answers through this, so all their database errors reach the page the
  // same way.
  if (!result) return std::unexpected(error::AppError::from_db(result.error()));
  return storage::models::to_json(*result);
}

struct Paging {
  int64_t limit;
  int64_t offset;
};

// Paging arguments are never refused: the limit is brought into 1 to 100, a negative offset is 0.
error::AppResult<Paging> paging(const Call& call) {
  // A missing or mistyped argument still fails here through TRY. Only out-of-range values are
  // corrected below.
  const int32_t limit = TRY(call.arg<int32_t>("limit"));
  const int32_t offset = TRY(call.arg<int32_t>("offset"));
  // The values are widened to 64 bits before clamping against the int64 bounds. For example, limit
  // 250 and offset -3 become limit 100 and offset 0.
  return Paging{.limit = std::clamp<int64_t>(limit, MIN_PAGE_LIMIT, MAX_PAGE_LIMIT),
                .offset = std::max<int64_t>(offset, 0)};
}

// The page first, then the total, each under its own hold of the lock.
template <typename ReadItems, typename ReadTotal>
CommandOutcome transcript_page(ReadItems read_items, ReadTotal read_total) {
  // When the items cannot be read, the total is never read. The two reads are separate calls, so
  // the total may count a row that the earlier page did not include.
  auto items = read_items();
  if (!items) return std::unexpected(error::AppError::from_db(items.error()));
  const auto total = read_total();
  if (!total) return std::unexpected(error::AppError::from_db(total.error()));
  return storage::models::to_json(
      storage::models::TranscriptPage{.items = std::move(*items), .total = *total});
}

CommandOutcome search_transcripts(Call& call) {
  const auto db = TRY(database(call));
  const std::string query = TRY(call.arg<std::string>("query"));
  const Paging page = TRY(paging(call));
  // The lambdas capture by reference. This holds only because `transcript_page` calls both of them
  // before it returns.
  return transcript_page([&] { return db->search_transcripts(query, page.limit, page.offset); },
                         [&] { return db->count_transcript_matches(query); });
}

CommandOutcome get_transcript_history(Call& call) {
  const auto db = TRY(database(call));
  const Paging page = TRY(paging(call));
  return transcript_page([&] { return db->get_transcript_history(page.limit, page.offset); },
                         [&] { return db->count_transcripts(); });
}

CommandOutcome get_last_transcript(Call& call) {
  const auto db = TRY(database(call));
  const auto last = db->get_last_transcript();
  if (!last) return std::unexpected(error::AppError::from_db(last.error()));
  // An empty history is not an error here: the page receives null.
  if (!*last) return nullptr;
  return storage::models::to_json(**last);
}

CommandOutcome get_transcript_count(Call& call) {
  const auto db = TRY(database(call));
  const auto count = db->count_transcripts();
  if (!count) return std::unexpected(error::AppError::from_db(count.error()));
  // The count is capped to fit the page's 32-bit integer. For example, 3,000,000,000 is answered
  // as 2,147,483,647.
  return static_cast<int32_t>(std::min<int64_t>(*count, std::numeric_limits<int32_t>::max()));
}

CommandOutcome copy_last_transcript(Call& call) {
  const auto db = TRY(database(call));
  const auto last = db->get_last_transcript();
  if (!last) return std::unexpected(error::AppError::from_db(last.error()));
  // Unlike `get_last_transcript`, an empty history is refused here, because there is nothing to
  // copy.
  if (!*last) return std::unexpected(error::AppError::invalid("no transcript available"));
  // Only the final text is copied. A clipboard failure reaches the page as a Paste error.
  if (auto copied = call.app().platform().clipboard->write_text((*last)->final_text); !copied) {
    return std::unexpected(error::AppError::paste(std::move(copied).error(), nullptr));
  }
  return nullptr;
}

CommandOutcome get_stats_months(Call& call) {
  const auto db = TRY(database(call));
  const auto months = db->get_stats_months();
  if (!months) return std::unexpected(error::AppError::from_db(months.error()));
  return *months;
}

// The time is read for each call, so the month and dashboard statistics are computed against the
// moment of the request.
Database::TimePoint now(const Call& call) { return call.app().clock().utc_now(); }

}  // namespace

void register_commands(bindings::CommandTable& table) {
  using bindings::Execution;
  table.add(bindings::command_names::GET_STATS_MONTHS, Execution::Sync, get_stats_months);
  table.add(bindings::command_names::GET_MONTHLY_STATS, Execution::Sync,
            [](Call& call) -> CommandOutcome {
              const auto db = TRY(database(call));
              return answer(db->get_monthly_stats(now(call)));
            });
  table.add(bindings::command_names::SEARCH_TRANSCRIPTS, Execution::Sync, search_transcripts);
  table.add(bindings::command_names::GET_DASHBOARD_STATS, Execution::Sync,
            [](Call& call) -> CommandOutcome {
              const auto db = TRY(database(call));
              return answer(db->get_dashboard_stats(now(call)));
            });
  table.add(bindings::command_names::GET_LAST_TRANSCRIPT, Execution::Sync, get_last_transcript);
  table.add(bindings::command_names::GET_STATS_FOR_MONTH, Execution::Sync,
            [](Call& call) -> CommandOutcome {
              const auto db = TRY(database(call));
              const std::string month = TRY(call.arg<std::string>("month"));
              return answer(db->get_stats_for_month(month, now(call)));
            });
  table.add(bindings::command_names::GET_STATS_FOR_RANGE, Execution::Sync,
            [](Call& call) -> CommandOutcome {
              const auto db = TRY(database(call));
              const std::string start = TRY(call.arg<std::string>("start"));
              const std::string end = TRY(call.arg<std::string>("end"));
              return answer(db->get_stats_for_range(start, end, now(call)));
            });
  table.add(bindings::command_names::COPY_LAST_TRANSCRIPT, Execution::Sync, copy_last_transcript);
  table.add(bindings::command_names::GET_TRANSCRIPT_COUNT, Execution::Sync, get_transcript_count);
  table.add(bindings::command_names::GET_TRANSCRIPT_HISTORY, Execution::Sync,
            get_transcript_history);
  // This is the only Async command in the file. The deletion blocks on the database, the disk and
  // the network, so it runs on the runtime rather than the main thread.
  table.add(bindings::command_names::DELETE_TRANSCRIPT, Execution::Async,
            [](Call& call) -> CommandOutcome {
              // The row arguments are read before the state, so a malformed id is refused without
              // looking up any history.
              const auto row = TRY(transcript_row(call));
              auto state = TRY(call.state<dictation::AppState>());
              // An error from the deletion is passed to the page. Success answers null.
              TRY_VOID(delete_transcript(call.app(), state.get(), row));
              return nullptr;
            });
}

}  // namespace tarnwick::commands::stats
