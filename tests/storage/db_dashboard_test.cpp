/*
 * Tests the statistics the database reads from its daily_stats, monthly_stats and transcripts
 * tables: month cards, date ranges with a comparison period, heatmaps, streaks and the
 * newest-first walk over transcripts. The fixture pins the time zone to Europe/Berlin and sets now
 * to noon on 2025-03-15, so local days and today stay stable. Its helpers insert rows straight
 * through SQL, so each expected figure follows from the rows a test adds. Month keys follow UTC
 * while day keys follow local time, which one test checks by switching to Tokyo.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "storage/db.h"
#include "support/db_files.h"
#include "support/scoped_time_zone.h"

namespace tarnwick::storage::db {
namespace {

using calendar::Date;
using testing::DbFiles;
using ::testing::ElementsAre;
using testing::ScopedTimeZone;

// `days` counts days from the Unix epoch, as the seconds arithmetic below relies on. Only valid
// day texts are passed.
Date day(std::string_view text) { return *calendar::parse_day(text); }

// Noon, Berlin winter time, on `text`.
Database::TimePoint noon_in_berlin(std::string_view text) {
  // Berlin winter time is UTC+1, so 11:00 UTC is local noon.
  return Database::TimePoint(std::chrono::seconds(day(text).days * 86'400 + 11 * 3600));
}

class DbDashboard : public ::testing::Test {
 protected:
  // Values are formatted straight into the SQL text, so keys must be plain day or month strings.
  void add_day(std::string_view key, int64_t words, int64_t dictations, double seconds,
               int64_t fixes = 0, int64_t fillers = 0) {
    files_.execute(
        fmt::format("INSERT INTO daily_stats (day, words, dictations, seconds, fixes, fillers) "
                    "VALUES ('{}', {}, {}, {}, {}, {})",
                    key, words, dictations, seconds, fixes, fillers));
  }
  // Every month row added this way has translations_used set to 1.
  void add_month(std::string_view key, int64_t words, double minutes, int64_t count,
                 std::string_view languages = "{}", int64_t fixes = 0, int64_t fillers = 0) {
    files_.execute(fmt::format(
        "INSERT INTO monthly_stats (month, words_dictated, minutes_recorded, dictation_count, "
        "translations_used, language_counts, fixes_made, fillers_removed) "
        "VALUES ('{}', {}, {}, {}, 1, '{}', {}, {})",
        key, words, minutes, count, languages, fixes, fillers));
  }
  // Only the timestamp and duration matter here; the texts are empty and word_count is zero.
  void add_transcript(int64_t timestamp, double duration) {
    files_.execute(fmt::format(
        "INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, word_count) "
        "VALUES ('', '', {}, {}, 0)",
        timestamp, duration));
  }

  // Declared first, so the zone is set before the database opens and is restored only after it
  // closes, since members are destroyed in reverse order.
  ScopedTimeZone zone_{"Europe/Berlin"};
  DbFiles files_;
  std::shared_ptr<Database> database_ = files_.open();
  Database::TimePoint now_ = noon_in_berlin("2025-03-15");
};

// The heatmap spans 36 days ending today: 21 days from 8 to 28 February plus 15 days of March.
TEST_F(DbDashboard, AnEmptyHistoryGivesZerosAndAHeatmapEndingToday) {
  const auto stats = database_->get_dashboard_stats(now_).value();
  EXPECT_EQ(stats.month, "2025-03");
  EXPECT_EQ(stats.words_dictated, 0);
  EXPECT_EQ(stats.dictation_count, 0);
  EXPECT_EQ(stats.average_wpm, 0);
  EXPECT_EQ(stats.current_streak_days, 0);
  EXPECT_EQ(stats.longest_streak_days, 0);
  ASSERT_EQ(stats.heatmap.size(), 36u);
  EXPECT_EQ(stats.heatmap.front().day, "2025-02-08");
  EXPECT_EQ(stats.heatmap.back().day, "2025-03-15");
  EXPECT_EQ(stats.heatmap.back().words, 0);
  EXPECT_EQ(stats.peak_day, std::nullopt);
  EXPECT_TRUE(stats.year_heatmap.empty());
}

// Pace is 100 words over 7 minutes, about 14.29, shown as 14.3. Typing time saved is 100 / 40 =
// 2.5, matching 90 / 40 = 2.25 in the month card test. Index 35 is today, so index 34 holds 14
// March.
TEST_F(DbDashboard, DashboardReadsTheMonthRowThePreviousMonthAndThePace) {
  add_month("2025-03", 100, 7.0, 4, "{}", 6, 2);
  add_month("2025-02", 55, 3.0, 2);
  add_day("2025-03-14", 40, 2, 120);
  const auto stats = database_->get_dashboard_stats(now_).value();
  EXPECT_EQ(stats.words_dictated, 100);
  EXPECT_EQ(stats.words_prev_month, 55);
  EXPECT_EQ(stats.minutes_recorded, 7.0);
  EXPECT_EQ(stats.dictation_count, 4);
  EXPECT_DOUBLE_EQ(stats.average_wpm, 14.3);
  EXPECT_EQ(stats.fixes_made, 6);
  EXPECT_EQ(stats.fillers_removed, 2);
  EXPECT_DOUBLE_EQ(stats.typing_time_saved_minutes, 2.5);
  EXPECT_EQ(stats.heatmap[34].words, 40);
  EXPECT_EQ(stats.heatmap[34].seconds, 120);
}

// Today is the 15th. Days running through today count 3. Ending yesterday still counts 2, since
// today may yet come. Ending on the 13th gives 0.
TEST_F(DbDashboard, CurrentStreakRunsBackFromTodayOrYesterday) {
  struct Case {
    std::vector<std::string> active;
    int64_t streak;
  };
  const Case cases[] = {
      {{"2025-03-13", "2025-03-14", "2025-03-15"}, 3},
      {{"2025-03-13", "2025-03-14"}, 2},
      {{"2025-03-13"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.streak);
    // Each case gets its own files, so rows from one case never reach the next.
    DbFiles files;
    const auto database = files.open();
    for (const auto& key : c.active) {
      files.execute(fmt::format(
          "INSERT INTO daily_stats (day, words, dictations, seconds) VALUES ('{}', 1, 1, 1)", key));
    }
    EXPECT_EQ(database->get_dashboard_stats(now_).value().current_streak_days, c.streak);
  }
}

// Runs: 1–2 is two days, 4 one, 7–8 two, since the 8th has a dictation though no words. The 9th
// has no dictations, so the 10th starts a new run of one. The longest is 2.
TEST_F(DbDashboard, LongestStreakNeedsConsecutiveDaysWithDictations) {
  add_day("2025-03-01", 5, 1, 1);
  add_day("2025-03-02", 5, 1, 1);
  add_day("2025-03-04", 5, 1, 1);
  add_day("2025-03-07", 5, 1, 1);
  add_day("2025-03-08", 0, 1, 1);  // edited down to no words: still active
  add_day("2025-03-09", 9, 0, 0);  // no dictation: not active
  add_day("2025-03-10", 5, 1, 1);
  const auto stats = database_->get_dashboard_stats(now_).value();
  EXPECT_EQ(stats.longest_streak_days, 2);
}

// Today, the 6th, has no row, but the 5th counts as yesterday, giving a current streak of 1; the
// 1st to 3rd gives the longest, 3.
TEST(DbDashboardStreaks, ThreeDaysInARowMakeTheLongestStreak) {
  const std::vector<Database::DayRow> rows = {{"2025-03-01", 1, 1, 1},
                                              {"2025-03-02", 1, 1, 1},
                                              {"2025-03-03", 1, 1, 1},
                                              {"2025-03-05", 1, 1, 1}};
  Database::DayMap days;
  for (const auto& row : rows) days[row.day] = row;
  const auto streaks = Database::compute_streaks(days, rows, day("2025-03-06"));
  EXPECT_EQ(streaks.current, 1);
  EXPECT_EQ(streaks.longest, 3);
}

TEST_F(DbDashboard, MonthTextsAreNormalisedOrRefused) {
  add_month("2025-03", 10, 1.0, 1);
  // The month 2025-3 is padded to 2025-03; month 13 is refused, quoting the text as passed.
  const auto stats = database_->get_stats_for_month("2025-3", now_).value();
  EXPECT_EQ(stats.month, "2025-03");
  EXPECT_EQ(stats.words_dictated, 10);
  EXPECT_EQ(database_->get_stats_for_month("2025-13", now_).error().display(),
            "invalid date: 2025-13");
}

// February's heatmap ends on its last day and March's on today. A future month is capped at today.
// January has no row, so February's previous-month words are 0.
TEST_F(DbDashboard, APastMonthsHeatmapEndsOnItsLastDayTheCurrentOneToday) {
  EXPECT_EQ(database_->get_stats_for_month("2025-02", now_).value().heatmap.back().day,
            "2025-02-28");
  EXPECT_EQ(database_->get_stats_for_month("2025-03", now_).value().heatmap.back().day,
            "2025-03-15");
  EXPECT_EQ(database_->get_stats_for_month("2025-06", now_).value().heatmap.back().day,
            "2025-03-15");
  EXPECT_EQ(database_->get_stats_for_month("2025-02", now_).value().words_prev_month, 0);
}

// The range is 31 days, so the comparison period is the 31 days before it: 29 January to 28
// February, giving 7 + 8 = 15 words. Inside the range: 30 + 50 + 50 = 130 words, and 120 + 60 +
// 180 = 360 seconds, or 6 minutes. That gives 130 / 6, about 21.7 words per minute. The year
// heatmap runs from 2024-03-31 to the end date, 366 days inclusive.
TEST_F(DbDashboard, RangeSumsDaysAndComparesWithTheEquallyLongPeriodBefore) {
  add_day("2025-01-28", 1000, 1, 60);  // just before the previous period
  add_day("2025-01-29", 7, 1, 60);
  add_day("2025-02-28", 8, 1, 60);
  add_day("2025-03-01", 30, 2, 120, 3, 1);
  add_day("2025-03-10", 50, 1, 60, 1, 0);
  add_day("2025-03-20", 50, 1, 180);
  add_day("2025-04-01", 999, 1, 60);  // just after the range
  const auto stats = database_->get_stats_for_range("2025-03-01", "2025-03-31", now_).value();
  EXPECT_EQ(stats.month, "2025-03");
  EXPECT_EQ(stats.words_dictated, 130);
  EXPECT_EQ(stats.words_prev_month, 15);
  EXPECT_DOUBLE_EQ(stats.minutes_recorded, 6.0);
  EXPECT_EQ(stats.dictation_count, 4);
  EXPECT_DOUBLE_EQ(stats.average_wpm, 21.7);
  EXPECT_EQ(stats.fixes_made, 4);
  EXPECT_EQ(stats.fillers_removed, 1);
  EXPECT_EQ(stats.peak_day, "2025-03-20");  // a tie goes to the later day
  EXPECT_EQ(stats.peak_day_words, 50);
  EXPECT_EQ(stats.heatmap.back().day, "2025-03-31");
  ASSERT_EQ(stats.year_heatmap.size(), 366u);
  EXPECT_EQ(stats.year_heatmap.front().day, "2024-03-31");
  EXPECT_EQ(stats.year_heatmap.back().day, "2025-03-31");
}

// Both spellings select 1 to 9 March inclusive, 30 + 20 = 50 words, and leave out the 10th.
TEST_F(DbDashboard, RangeBoundsAreReadAsDatesNotAsTheTextsPassed) {
  add_day("2025-03-01", 30, 2, 120);
  add_day("2025-03-09", 20, 1, 60);
  add_day("2025-03-10", 50, 1, 60);
  const auto padded = database_->get_stats_for_range("2025-03-01", "2025-03-09", now_).value();
  const auto unpadded = database_->get_stats_for_range("2025-3-1", "2025-3-9", now_).value();
  EXPECT_EQ(padded.words_dictated, 50);
  EXPECT_EQ(unpadded, padded);
}

TEST_F(DbDashboard, RangeEndingBeforeItStartsIsEmpty) {
  add_day("2025-03-05", 30, 2, 120);
  // A start after the end gives zeros, and both heatmaps end at the end date, 1 March.
  const auto stats = database_->get_stats_for_range("2025-03-10", "2025-03-01", now_).value();
  EXPECT_EQ(stats.words_dictated, 0);
  EXPECT_EQ(stats.words_prev_month, 0);
  EXPECT_EQ(stats.peak_day, std::nullopt);
  EXPECT_EQ(stats.longest_dictation_secs, 0.0);
  EXPECT_EQ(stats.heatmap.back().day, "2025-03-01");
  EXPECT_EQ(stats.year_heatmap.back().day, "2025-03-01");
}

// The start is checked before the end, so when both are bad only the start is reported. 30
// February counts as invalid.
TEST_F(DbDashboard, BadRangeDatesAreRefusedStartFirst) {
  EXPECT_EQ(database_->get_stats_for_range("2025-02-30", "nonsense", now_).error().display(),
            "invalid date: 2025-02-30");
  EXPECT_EQ(database_->get_stats_for_range("2025-02-28", "2025-13-01", now_).error().display(),
            "invalid date: 2025-13-01");
}

TEST_F(DbDashboard, LongestDictationCoversTheEndDateUpToItsLastLocalSecond) {
  // 2025-03-31 is in Berlin summer time (UTC+2).
  const int64_t end_midnight = day("2025-03-31").days * 86'400 - 7200;
  add_transcript(end_midnight + 86'399, 42.5);                       // 23:59:59 local
  add_transcript(end_midnight + 86'400, 99.0);                       // 00:00:00 of the next day
  // 1 March is still winter time (UTC+1), so one hour back is local midnight, and one second
  // earlier falls on 28 February.
  add_transcript(day("2025-03-01").days * 86'400 - 3600 - 1, 77.0);  // before the start
  const auto stats = database_->get_stats_for_range("2025-03-01", "2025-03-31", now_).value();
  EXPECT_EQ(stats.longest_dictation_secs, 42.5);
}

TEST_F(DbDashboard, DashboardMonthIsUtcWhileItsDaysAreLocal) {
  // Replaces the fixture's Berlin zone for this test only.
  ScopedTimeZone tokyo("Asia/Tokyo");
  // 00:30 on 1 April in Tokyo is still 31 March in UTC.
  const Database::TimePoint just_after_midnight(
      std::chrono::seconds(day("2025-03-31").days * 86'400 + 15 * 3600 + 30 * 60));
  // 15:30 UTC on 31 March plus nine hours is 00:30 on 1 April in Tokyo.
  const auto stats = database_->get_dashboard_stats(just_after_midnight).value();
  EXPECT_EQ(stats.month, "2025-03");
  EXPECT_EQ(stats.heatmap.back().day, "2025-04-01");
}

TEST_F(DbDashboard, MonthCardListsEveryWholeLanguageCountLargestFirst) {
  // With no month row, the card is all zeros and lists no languages.
  const auto month = database_->get_monthly_stats(now_).value();
  EXPECT_EQ(month.month, "2025-03");
  EXPECT_EQ(month.dictation_count, 0);
  EXPECT_EQ(month.average_words_per_dictation, 0);
  EXPECT_TRUE(month.top_languages.empty());

  // Only whole-number counts are kept, so 2.5 and "3" drop out. Ties at 2 follow code order, so en
  // comes before fr. Per dictation this gives 90 / 4 = 22.5 words.
  add_month("2025-03", 90, 4.5, 4, R"({"fr":2,"de":5,"en":2,"xx":2.5,"yy":"3"})");
  const auto card = database_->get_monthly_stats(now_).value();
  EXPECT_EQ(card.words_dictated, 90);
  EXPECT_EQ(card.minutes_recorded, 4.5);
  EXPECT_EQ(card.translations_used, 1);
  EXPECT_DOUBLE_EQ(card.average_words_per_dictation, 22.5);
  EXPECT_DOUBLE_EQ(card.typing_time_saved_minutes, 2.25);
  EXPECT_THAT(card.top_languages,
              ElementsAre(models::LanguageCount{"de", 5}, models::LanguageCount{"en", 2},
                          models::LanguageCount{"fr", 2}));
}

TEST_F(DbDashboard, MonthCardReadsMalformedLanguageCountsAsNone) {
  // Text that is not JSON gives an empty language list rather than an error.
  add_month("2025-03", 10, 1.0, 1, "not json");
  EXPECT_TRUE(database_->get_monthly_stats(now_).value().top_languages.empty());
}

// The all-zero February row is left out, and the rest run newest first.
TEST_F(DbDashboard, StatsMonthsAreNewestFirstWithoutEmptyMonths) {
  add_month("2024-12", 1, 1, 1);
  add_month("2025-02", 0, 0, 0);
  add_month("2025-03", 1, 1, 2);
  EXPECT_THAT(database_->get_stats_months().value(), ElementsAre("2025-03", "2024-12"));
}

// On a poisoned handle every query fails, but the month text is checked first, so month 13 still
// reports the date error.
TEST_F(DbDashboard, APoisonedHandleStillRefusesBadDatesFirst) {
  database_->poison_for_testing();
  EXPECT_EQ(database_->get_dashboard_stats(now_).error().display(), "database poisoned");
  EXPECT_EQ(database_->get_stats_months().error().display(), "database poisoned");
  EXPECT_EQ(database_->get_monthly_stats(now_).error().display(), "database poisoned");
  EXPECT_EQ(database_->get_stats_for_month("2025-13", now_).error().display(),
            "invalid date: 2025-13");
  EXPECT_EQ(database_->get_stats_for_month("2025-03", now_).error().display(), "database poisoned");
}

TEST_F(DbDashboard, TheWalkVisitsEveryTranscriptNewestFirstWithTheTotal) {
  // With no transcripts the callback must never run, and the count returned is 0.
  EXPECT_EQ(database_->for_each_transcript([](int64_t, const auto&) { FAIL(); }).value(), 0);
  files_.insert_transcript("old", 100);
  files_.insert_transcript("tie low id", 300);
  files_.insert_transcript("tie high id", 300);
  std::vector<std::pair<int64_t, std::string>> seen;
  // Each visit receives the total, 3. Order is by timestamp, newest first, and of the two at 300
  // the later insert comes first.
  const auto visited =
      database_->for_each_transcript([&](int64_t total, const models::TranscriptRecord& record) {
        seen.emplace_back(total, record.final_text);
      });
  EXPECT_EQ(visited.value(), 3);
  EXPECT_THAT(seen, ElementsAre(std::pair<int64_t, std::string>{3, "tie high id"},
                                std::pair<int64_t, std::string>{3, "tie low id"},
                                std::pair<int64_t, std::string>{3, "old"}));
}

}  // namespace
}  // namespace tarnwick::storage::db
