// The running statistics: what one finished dictation adds to its UTC month and local day, and
// how an edit of a final text corrects them.

#include <limits>
#include <nlohmann/json.hpp>

#include "base/json_input.h"
#include "base/try.h"
#include "storage/db.h"
#include "storage/stats_calendar.h"
#include "text/unicode.h"

namespace tarnwick::storage::db {

namespace {

// Reads the month's running totals; the column order is the one read_month_row reads by index, 0
// to 6.
constexpr std::string_view SELECT_MONTH =
    "SELECT words_dictated, minutes_recorded, dictation_count, translations_used, "
    "language_counts, fixes_made, fillers_removed FROM monthly_stats WHERE month = ?1";
// Writes whole totals computed in C++ rather than increments, because language_counts is JSON text
// that has to be merged in code; on an existing month every column is replaced by the bound
// values.
constexpr std::string_view UPSERT_MONTH =
    "INSERT INTO monthly_stats (month, words_dictated, minutes_recorded, dictation_count, "
    "translations_used, language_counts, fixes_made, fillers_removed) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(month) DO UPDATE SET "
    "words_dictated = excluded.words_dictated, minutes_recorded = excluded.minutes_recorded, "
    "dictation_count = excluded.dictation_count, translations_used = excluded.translations_used, "
    "language_counts = excluded.language_counts, fixes_made = excluded.fixes_made, "
    "fillers_removed = excluded.fillers_removed";
// Increments in SQL instead: a new day starts at one dictation with these figures, and an existing
// day adds them, with ?2 and ?3 each used in both branches.
constexpr std::string_view UPSERT_DAY =
    "INSERT INTO daily_stats (day, words, dictations, seconds, fixes, fillers) "
    "VALUES (?1, ?2, 1, ?3, ?4, ?5) ON CONFLICT(day) DO UPDATE SET words = words + ?2, "
    "dictations = dictations + 1, seconds = seconds + ?3, fixes = fixes + ?4, "
    "fillers = fillers + ?5";
// The deltas may be negative, and MAX(0, …) keeps each total from going below zero; a month with
// no row is left as it is; minutes and dictation count are not changed by an edit.
constexpr std::string_view CORRECT_MONTH =
    "UPDATE monthly_stats SET words_dictated = MAX(0, words_dictated + ?2), "
    "fixes_made = MAX(0, fixes_made + ?3), fillers_removed = MAX(0, fillers_removed + ?4) "
    "WHERE month = ?1";
// Same correction as CORRECT_MONTH for the local day; the ?1 to ?4 order matches what
// run_correction binds.
constexpr std::string_view CORRECT_DAY =
    "UPDATE daily_stats SET words = MAX(0, words + ?2), fixes = MAX(0, fixes + ?3), "
    "fillers = MAX(0, fillers + ?4) WHERE day = ?1";

// The defaults are the starting point when the month has no row yet: zero counts and an empty JSON
// object for the languages.
struct MonthRow {
  int64_t words_dictated = 0;
  double minutes_recorded = 0;
  int64_t dictation_count = 0;
  int64_t translations_used = 0;
  std::string language_counts = "{}";
  int64_t fixes_made = 0;
  int64_t fillers_removed = 0;
};

// Any column that fails to read fails the whole row, and update_monthly_stats then fails too.
sqlite::Result<MonthRow> read_month_row(const sqlite::Statement& row) {
  MonthRow month;
  month.words_dictated = TRY(row.int64_at(0));
  month.minutes_recorded = TRY(row.double_at(1));
  month.dictation_count = TRY(row.int64_at(2));
  month.translations_used = TRY(row.int64_at(3));
  month.language_counts = TRY(row.text_at(4));
  month.fixes_made = TRY(row.int64_at(5));
  month.fillers_removed = TRY(row.int64_at(6));
  return month;
}

// `stored` with one more dictation in `language`, written compactly with sorted keys. Text that
// is not a JSON object starts afresh; a count that is not a 64-bit integer stays as it is.
std::string count_language(std::string_view stored, const std::optional<std::string>& language) {
  auto parsed = json_input::parse(stored);
  auto counts = parsed && parsed->is_object() ? std::move(*parsed) : nlohmann::json::object();
  if (language) {
    auto& entry = counts[*language];
    // A language seen for the first time starts at 0, so its first dictation stores 1.
    if (entry.is_null()) entry = 0;
    if (entry.is_number_integer()) {
      // Non-negative integers can be held as unsigned, hence the two comparisons; a count is
      // raised only below the int64 maximum, e.g. 5 becomes 6 while the maximum stays as it is.
      const bool fits = entry.is_number_unsigned()
                            ? entry.get<uint64_t>() < uint64_t{std::numeric_limits<int64_t>::max()}
                            : entry.get<int64_t>() < std::numeric_limits<int64_t>::max();
      if (fits) entry = entry.get<int64_t>() + 1;
    }
  }
  // nlohmann::json keeps object keys in a std::map, so they come out in byte order.
  return counts.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Widened to int64_t so that correct_stats_after_edit can subtract two counts and get a negative
// delta.
int64_t word_count(std::string_view text) {
  return static_cast<int64_t>(text::unicode::word_count(text));
}

// Binds the period key, word delta, fixes delta and fillers delta as ?1 to ?4, the order
// CORRECT_MONTH and CORRECT_DAY share.
sqlite::Result<void> run_correction(sqlite3* connection, std::string_view sql, std::string_view key,
                                    int64_t words, const Fixes& fixes) {
  auto statement = TRY(sqlite::Statement::prepare(connection, sql));
  TRY_VOID(statement.bind(1, key));
  TRY_VOID(statement.bind(2, words));
  TRY_VOID(statement.bind(3, fixes.fixes));
  TRY_VOID(statement.bind(4, fixes.fillers));
  return statement.run();
}

}  // namespace

// A null clock makes now_unix_seconds fall back to the system clock.
void Database::set_clock(std::shared_ptr<runtime::Clock> clock) {
  std::lock_guard lock(clock_mutex_);
  clock_ = std::move(clock);
}

int64_t Database::now_unix_seconds() const {
  std::lock_guard lock(clock_mutex_);
  return clock_ ? clock_->unix_seconds() : runtime::system_clock().unix_seconds();
}

// Read, add, write back: with 100 stored words and 12 new, 112 is written; 90 seconds of audio
// adds 1.5 to the minutes.
DbResult<void> Database::update_monthly_stats(sqlite3* connection, int32_t words,
                                              const std::optional<std::string>& language,
                                              Translated translated, int64_t fixes, int64_t fillers,
                                              double duration_secs) {
  const int64_t now = now_unix_seconds();
  // The current time is always a representable date; the fallback keeps the row key sane.
  const std::string month = stats_calendar::utc_month_key(now).value_or("0000-00");

  auto select = TRY(sqlite::Statement::prepare(connection, SELECT_MONTH));
  TRY_VOID(select.bind(1, std::string_view(month)));
  // A row that exists but cannot be read fails here rather than being replaced by this
  // dictation's figures alone.
  auto row = TRY(select.first<MonthRow>(read_month_row)).value_or(MonthRow{});

  auto upsert = TRY(sqlite::Statement::prepare(connection, UPSERT_MONTH));
  TRY_VOID(upsert.bind(1, std::string_view(month)));
  TRY_VOID(upsert.bind(2, row.words_dictated + words));
  TRY_VOID(upsert.bind(3, row.minutes_recorded + duration_secs / 60.0));
  TRY_VOID(upsert.bind(4, row.dictation_count + 1));
  // Only Translated::Yes counts towards the month's translations.
  TRY_VOID(upsert.bind(5, row.translations_used + (translated == Translated::Yes ? 1 : 0)));
  TRY_VOID(upsert.bind(6, std::string_view(count_language(row.language_counts, language))));
  TRY_VOID(upsert.bind(7, row.fixes_made + fixes));
  TRY_VOID(upsert.bind(8, row.fillers_removed + fillers));
  TRY_VOID(upsert.run());
  return {};
}

// The fixes are counted once, from raw against final text, and the same figures go to both the UTC
// month and the local day.
DbResult<void> Database::apply_dictation_stats(sqlite3* connection,
                                               const FinishedDictation& dictation) {
  const auto fixes = count_fixes(dictation.raw_text, dictation.final_text);
  TRY_VOID(update_monthly_stats(connection, dictation.word_count, dictation.language,
                                dictation.translated, fixes.fixes, fixes.fillers,
                                dictation.duration_secs));

  // The day of finishing, not of the transcript's start: a dictation across midnight counts for
  // the new day.
  const std::string day = stats_calendar::local_day_key(now_unix_seconds()).value_or("0000-00-00");
  auto upsert = TRY(sqlite::Statement::prepare(connection, UPSERT_DAY));
  TRY_VOID(upsert.bind(1, std::string_view(day)));
  TRY_VOID(upsert.bind(2, int64_t{dictation.word_count}));
  // The day keeps seconds as given, while the month stores minutes.
  TRY_VOID(upsert.bind(3, dictation.duration_secs));
  TRY_VOID(upsert.bind(4, fixes.fixes));
  TRY_VOID(upsert.bind(5, fixes.fillers));
  TRY_VOID(upsert.run());
  return {};
}

DbResult<void> Database::correct_stats_after_edit(sqlite3* connection, std::string_view raw_text,
                                                  std::string_view previous_text,
                                                  std::string_view new_text, int64_t timestamp) {
  // Deltas between the two edits: 10 words before and 7 after gives -3; fixes 2 before and 3 after
  // gives +1.
  const int64_t words = word_count(new_text) - word_count(previous_text);
  const auto before = count_fixes(raw_text, previous_text);
  const auto after = count_fixes(raw_text, new_text);
  const Fixes delta{after.fixes - before.fixes, after.fillers - before.fillers};

  auto month = stats_calendar::utc_month_key(timestamp);
  auto day = stats_calendar::local_day_key(timestamp);
  // If either key cannot be formed from the timestamp, both are taken from the current time, so
  // the month and the day come from the same instant.
  if (!month || !day) {
    const int64_t now = now_unix_seconds();
    month = stats_calendar::utc_month_key(now);
    day = stats_calendar::local_day_key(now);
  }
  TRY_VOID(run_correction(connection, CORRECT_MONTH, month.value_or(""), words, delta));
  TRY_VOID(run_correction(connection, CORRECT_DAY, day.value_or(""), words, delta));
  return {};
}

}  // namespace tarnwick::storage::db
