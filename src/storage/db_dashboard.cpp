// The statistics the pages show: the dashboard of the current month, a chosen month or date
// range, the month card and the months with dictations. All of it is read from the running totals
// of daily_stats and monthly_stats, except the longest dictation of a range.

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "base/try.h"
#include "storage/db.h"
#include "storage/stats_models.h"

namespace tarnwick::storage::db {

namespace {

using calendar::Date;
using models::DashboardStats;
using models::DayActivity;

// Its minutes_recorded column is already in minutes, so monthly_totals reads it as it is, while
// range_totals divides the daily seconds by 60.
constexpr std::string_view SELECT_MONTH_TOTALS =
    "SELECT words_dictated, minutes_recorded, dictation_count, fixes_made, fillers_removed "
    "FROM monthly_stats WHERE month = ?1";
// An empty range sums to NULL; COALESCE reads it as 0.
constexpr std::string_view SELECT_RANGE_TOTALS =
    "SELECT COALESCE(SUM(words), 0), COALESCE(SUM(seconds), 0), COALESCE(SUM(dictations), 0), "
    "COALESCE(SUM(fixes), 0), COALESCE(SUM(fillers), 0) "
    "FROM daily_stats WHERE day >= ?1 AND day <= ?2";
// Every day ever recorded, in ascending key order, not just one range: compute_streaks counts runs
// in this order, and the heatmaps reach back before any chosen range.
constexpr std::string_view SELECT_DAILY_ROWS =
    "SELECT day, words, dictations, seconds FROM daily_stats ORDER BY day";
// Days without words are left out, so a range with no words has no peak; equal word counts go to
// the later day through day DESC.
constexpr std::string_view SELECT_PEAK_DAY =
    "SELECT day, words FROM daily_stats WHERE day >= ?1 AND day <= ?2 AND words > 0 "
    "ORDER BY words DESC, day DESC LIMIT 1";
// The one figure read from transcripts instead of the totals tables; both bounds are inclusive
// Unix seconds, and no match gives 0.0 rather than NULL.
constexpr std::string_view SELECT_LONGEST_DICTATION =
    "SELECT COALESCE(MAX(duration_secs), 0.0) FROM transcripts "
    "WHERE timestamp >= ?1 AND timestamp <= ?2";
// Adds the translation count and the language_counts text, which get_monthly_stats hands on
// unparsed to monthly_stats_from_totals.
constexpr std::string_view SELECT_MONTH_CARD =
    "SELECT words_dictated, minutes_recorded, dictation_count, translations_used, "
    "language_counts FROM monthly_stats WHERE month = ?1";
// Months that have a row but no dictation are skipped.
constexpr std::string_view SELECT_MONTHS =
    "SELECT month FROM monthly_stats WHERE dictation_count > 0 ORDER BY month DESC";

// Heatmap lengths in days, each ending on and including its end day.
constexpr int HEATMAP_DAYS = 36;
constexpr int YEAR_HEATMAP_DAYS = 366;

struct Totals {
  int64_t words = 0;
  double minutes = 0;
  int64_t dictations = 0;
  int64_t fixes = 0;
  int64_t fillers = 0;
};

// floor rather than truncation, so a time point before the epoch with a fractional second rounds
// down: -1.5 s gives -2.
int64_t unix_seconds(Database::TimePoint now) {
  return std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
}

// Words per minute to one decimal place, halves away from zero.
double speaking_pace(int64_t words, double minutes) {
  // Zero or negative minutes give 0 instead of dividing by zero. Example: 250 words over 3 minutes
  // is 83.33…, times 10 rounds to 833, so 83.3.
  if (minutes <= 0) return 0;
  return std::round(static_cast<double>(words) / minutes * 10) / 10;
}

// A month's totals; a missing or unreadable row counts as zeros.
Totals monthly_totals(sqlite3* connection, const std::string& month) {
  // A prepare, bind or column error ends up as an error result here, and the return below folds
  // that error and a missing row alike into zero totals, so a failed read cannot be told from an
  // empty month.
  auto read = [&]() -> sqlite::Result<std::optional<Totals>> {
    auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_MONTH_TOTALS));
    TRY_VOID(statement.bind(1, std::string_view(month)));
    return statement.first<Totals>([](const sqlite::Statement& row) -> sqlite::Result<Totals> {
      return Totals{.words = TRY(row.int64_at(0)),
                    .minutes = TRY(row.double_at(1)),
                    .dictations = TRY(row.int64_at(2)),
                    .fixes = TRY(row.int64_at(3)),
                    .fillers = TRY(row.int64_at(4))};
    });
  };
  const auto totals = read();
  return totals && *totals ? **totals : Totals{};
}

// The aggregate always gives exactly one row, zeros when no day matches, and unlike monthly_totals
// an error is passed on. Seconds become minutes: 150 seconds give 2.5.
DbResult<Totals> range_totals(sqlite3* connection, const std::string& start,
                              const std::string& end) {
  auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_RANGE_TOTALS));
  TRY_VOID(statement.bind(1, std::string_view(start)));
  TRY_VOID(statement.bind(2, std::string_view(end)));
  return TRY(statement.one<Totals>([](const sqlite::Statement& row) -> sqlite::Result<Totals> {
    return Totals{.words = TRY(row.int64_at(0)),
                  .minutes = TRY(row.double_at(1)) / 60.0,
                  .dictations = TRY(row.int64_at(2)),
                  .fixes = TRY(row.int64_at(3)),
                  .fillers = TRY(row.int64_at(4))};
  }));
}

DbResult<std::vector<Database::DayRow>> all_daily_rows(sqlite3* connection) {
  auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_DAILY_ROWS));
  return TRY(statement.all<Database::DayRow>(
      [](const sqlite::Statement& row) -> sqlite::Result<Database::DayRow> {
        return Database::DayRow{.day = TRY(row.text_at(0)),
                                .words = TRY(row.int64_at(1)),
                                .dictations = TRY(row.int64_at(2)),
                                .seconds = TRY(row.double_at(3))};
      }));
}

// Keyed by the day text; should two rows share a key, insert_or_assign keeps the later one.
Database::DayMap day_map(const std::vector<Database::DayRow>& rows) {
  Database::DayMap days;
  days.reserve(rows.size());
  for (const auto& row : rows) days.insert_or_assign(row.day, row);
  return days;
}

DbResult<std::optional<std::pair<std::string, int64_t>>> peak_day(sqlite3* connection,
                                                                  const std::string& start,
                                                                  const std::string& end) {
  using Peak = std::pair<std::string, int64_t>;
  auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_PEAK_DAY));
  TRY_VOID(statement.bind(1, std::string_view(start)));
  TRY_VOID(statement.bind(2, std::string_view(end)));
  return TRY(statement.first<Peak>([](const sqlite::Statement& row) -> sqlite::Result<Peak> {
    return Peak{TRY(row.text_at(0)), TRY(row.int64_at(1))};
  }));
}

DbResult<double> longest_dictation(sqlite3* connection, int64_t from, int64_t to) {
  auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_LONGEST_DICTATION));
  TRY_VOID(statement.bind(1, from));
  TRY_VOID(statement.bind(2, to));
  return TRY(statement.one<double>(
      [](const sqlite::Statement& row) -> sqlite::Result<double> { return row.double_at(0); }));
}

// Builds oldest first: back runs from length-1 down to 0, so with 36 days the first entry is 35
// days before end and the last is end itself. Days without a row keep DayActivity's default words
// and seconds, and the dictation count is never copied.
std::vector<DayActivity> heatmap_of(const Database::DayMap& days, Date end, int length) {
  std::vector<DayActivity> heatmap;
  heatmap.reserve(static_cast<std::size_t>(length));
  for (int back = length - 1; back >= 0; --back) {
    DayActivity activity{.day = calendar::format_day(end.plus_days(-back))};
    if (const auto row = days.find(activity.day); row != days.end()) {
      activity.words = row->second.words;
      activity.seconds = row->second.seconds;
    }
    heatmap.push_back(std::move(activity));
  }
  return heatmap;
}

// The figures shared by the dashboard and a month; the range-only ones stay at their defaults.
DbResult<DashboardStats> month_statistics(sqlite3* connection, Date first_day, Date heatmap_end,
                                          Date today) {
  const std::string month = calendar::format_month(first_day);
  const Totals totals = monthly_totals(connection, month);
  // The day before the first lies in the previous month, so formatting it gives the previous
  // month's key, across a year change too.
  const int64_t previous_words =
      monthly_totals(connection, calendar::format_month(first_day.plus_days(-1))).words;
  // Streaks always run up to today over the full history, so a past month shows the same streaks
  // as the current one.
  const auto rows = TRY(all_daily_rows(connection));
  const auto days = day_map(rows);
  const auto streaks = Database::compute_streaks(days, rows, today);
  return DashboardStats{
      .month = month,
      .words_dictated = totals.words,
      .words_prev_month = previous_words,
      .minutes_recorded = totals.minutes,
      .dictation_count = totals.dictations,
      .average_wpm = speaking_pace(totals.words, totals.minutes),
      .fixes_made = totals.fixes,
      .fillers_removed = totals.fillers,
      .current_streak_days = streaks.current,
      .longest_streak_days = streaks.longest,
      .heatmap = Database::build_heatmap(days, heatmap_end),
      .typing_time_saved_minutes =
          static_cast<double>(totals.words) / models::TYPING_WORDS_PER_MINUTE,
      .peak_day = std::nullopt,
      .peak_day_words = 0,
      .longest_dictation_secs = 0.0,
      .year_heatmap = {},
  };
}

// Language entries with a whole count that fits 64 bits, in ascending key order.

}  // namespace

std::vector<DayActivity> Database::build_heatmap(const DayMap& days, Date end) {
  return heatmap_of(days, end, HEATMAP_DAYS);
}

std::vector<DayActivity> Database::build_year_heatmap(const DayMap& days, Date end) {
  return heatmap_of(days, end, YEAR_HEATMAP_DAYS);
}

Database::Streaks Database::compute_streaks(const DayMap& days, std::span<const DayRow> rows,
                                            Date today) {
  const auto is_active = [&](Date date) {
    const auto row = days.find(calendar::format_day(date));
    return row != days.end() && row->second.dictations >= 1;
  };
  Streaks streaks;
  // Walks back one day at a time while each day has at least one dictation, starting at yesterday
  // when today has none yet, so a streak is not lost before the day's first dictation. Example:
  // active yesterday and the day before, nothing today, gives 2.
  for (Date day = is_active(today) ? today : today.plus_days(-1); is_active(day);
       day = day.plus_days(-1)) {
    ++streaks.current;
  }

  int64_t run = 0;
  // The day that continues the run, when there is one.
  std::optional<Date> next;
  // The longest streak walks the rows in their given order, which must be ascending by day for
  // runs to be found.
  for (const auto& row : rows) {
    // A row with no dictation breaks the run even when the days around it are active.
    if (row.dictations < 1) {
      run = 0;
      next.reset();
      continue;
    }
    const auto date = calendar::parse_day(row.day);
    // A day extends the run only when it parses and equals the day after the previous active one;
    // otherwise it starts a run of 1. Example: active rows for days D, D+1 and D+3 give runs 1, 2,
    // 1, so the longest is 2. An unparsable day still counts 1 and leaves next empty, since
    // transform keeps an empty optional empty.
    run = date && date == next ? run + 1 : 1;
    next = date.transform([](Date day) { return day.plus_days(1); });
    streaks.longest = std::max(streaks.longest, run);
  }
  return streaks;
}

DbResult<DashboardStats> Database::get_dashboard_stats(TimePoint now) {
  const int64_t seconds = unix_seconds(now);
  const Date today = calendar::local_date(seconds);
  // The streaks and heatmap end on the local date, while the month key follows the UTC date; near
  // midnight the two can fall in different months.
  const Date first_day = calendar::first_of_month(calendar::utc_date(seconds));
  return with_connection(
      [&](sqlite3* connection) { return month_statistics(connection, first_day, today, today); });
}

DbResult<DashboardStats> Database::get_stats_for_month(std::string_view month, TimePoint now) {
  const auto first_day = calendar::parse_month(month);
  if (!first_day) return std::unexpected(DbError::invalid_date(std::string(month)));
  // The heatmap ends at the month's last day, or at today if that is earlier, so the current
  // month's heatmap holds no future days; streaks still count from today.
  const Date month_end = calendar::first_of_next_month(*first_day).plus_days(-1);
  const Date today = calendar::local_date(unix_seconds(now));
  return with_connection([&](sqlite3* connection) {
    return month_statistics(connection, *first_day, std::min(today, month_end), today);
  });
}

DbResult<DashboardStats> Database::get_stats_for_range(std::string_view start, std::string_view end,
                                                       TimePoint now) {
  const auto start_date = calendar::parse_day(start);
  if (!start_date) return std::unexpected(DbError::invalid_date(std::string(start)));
  const auto end_date = calendar::parse_day(end);
  if (!end_date) return std::unexpected(DbError::invalid_date(std::string(end)));
  // Re-formatting the parsed dates gives keys in the same form heatmap_of uses to look days up.
  const std::string start_key = calendar::format_day(*start_date);
  const std::string end_key = calendar::format_day(*end_date);
  const Date today = calendar::local_date(unix_seconds(now));
  // Transcript timestamps are matched from the start day's first local second through the end
  // day's last, both inclusive.
  const int64_t lower_bound = calendar::local_day_bound_unix(*start_date, 0, 0, 0);
  const int64_t upper_bound = calendar::local_day_bound_unix(*end_date, 23, 59, 59);

  return with_connection([&](sqlite3* connection) -> DbResult<DashboardStats> {
    const Totals totals = TRY(range_totals(connection, start_key, end_key));
    int64_t previous_words = 0;
    // The previous period has as many days as this one and ends the day before start. Example:
    // start on day 10 and end on day 16 give length 6 and a previous range of days 3 to 9, seven
    // days each. When end precedes start the current sums are zero and no previous range is read.
    if (*end_date >= *start_date) {
      const int64_t length = end_date->days - start_date->days;
      const auto previous =
          TRY(range_totals(connection, calendar::format_day(start_date->plus_days(-1 - length)),
                           calendar::format_day(start_date->plus_days(-1))));
      previous_words = previous.words;
    }
    const auto rows = TRY(all_daily_rows(connection));
    const auto days = day_map(rows);
    const auto streaks = compute_streaks(days, rows, today);
    const auto peak = TRY(peak_day(connection, start_key, end_key));
    const double longest = TRY(longest_dictation(connection, lower_bound, upper_bound));
    // The month label follows the end date, and both heatmaps end on it rather than on today.
    return DashboardStats{
        .month = calendar::format_month(*end_date),
        .words_dictated = totals.words,
        .words_prev_month = previous_words,
        .minutes_recorded = totals.minutes,
        .dictation_count = totals.dictations,
        .average_wpm = speaking_pace(totals.words, totals.minutes),
        .fixes_made = totals.fixes,
        .fillers_removed = totals.fillers,
        .current_streak_days = streaks.current,
        .longest_streak_days = streaks.longest,
        .heatmap = build_heatmap(days, *end_date),
        .typing_time_saved_minutes =
            static_cast<double>(totals.words) / models::TYPING_WORDS_PER_MINUTE,
        .peak_day = peak ? std::optional(peak->first) : std::nullopt,
        .peak_day_words = peak ? peak->second : 0,
        .longest_dictation_secs = longest,
        .year_heatmap = build_year_heatmap(days, *end_date),
    };
  });
}

DbResult<models::MonthlyStats> Database::get_monthly_stats(TimePoint now) {
  // The card's month follows the UTC date, as the dashboard's does.
  const std::string month = calendar::format_month(calendar::utc_date(unix_seconds(now)));
  return models::monthly_stats_from_totals(
      TRY(with_connection([&](sqlite3* connection) -> DbResult<models::MonthTotals> {
        auto read = [&]() -> sqlite::Result<std::optional<models::MonthTotals>> {
          auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_MONTH_CARD));
          TRY_VOID(statement.bind(1, std::string_view(month)));
          return statement.first<models::MonthTotals>(
              [&](const sqlite::Statement& row) -> sqlite::Result<models::MonthTotals> {
                return models::MonthTotals{.month = month,
                                           .words_dictated = TRY(row.int64_at(0)),
                                           .minutes_recorded = TRY(row.double_at(1)),
                                           .dictation_count = TRY(row.int64_at(2)),
                                           .translations_used = TRY(row.int64_at(3)),
                                           .language_counts = TRY(row.text_at(4))};
              });
        };
        // A missing or unreadable row reads as an empty month.
        const auto totals = read();
        return totals && *totals ? **totals : models::MonthTotals{.month = month};
      })));
}

// Each month key as stored, newest first; an error in any row is passed on.
DbResult<std::vector<std::string>> Database::get_stats_months() {
  return with_connection([](sqlite3* connection) -> DbResult<std::vector<std::string>> {
    auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_MONTHS));
    return TRY(
        statement.all<std::string>([](const sqlite::Statement& row) -> sqlite::Result<std::string> {
          return row.text_at(0);
        }));
  });
}

}  // namespace tarnwick::storage::db
