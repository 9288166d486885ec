/*
 * These tests exercise the statistics and transcript-history commands through TestApp, against a
 * real database that DbFiles creates and fills with SQL. The time zone is pinned to UTC and the
 * clock to a fixed instant, so day and month bucketing, the streak and the heatmap's last day are
 * the same on any machine. The tests show that paging arguments out of range are clamped rather
 * than refused, and that search caps a page at 100 items but reports the full match count. Dates
 * accept an unpadded month and reject impossible ones, echoing the argument. A poisoned database
 * fails every command, but the date checks still come first.
 */
#include "commands/stats.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "storage/db.h"
#include "support/db_files.h"
#include "support/scoped_time_zone.h"
#include "support/test_app.h"

namespace tarnwick::commands::stats {
namespace {

using nlohmann::json;

class StatsCommands : public ::testing::Test {
 protected:
  // The database must be handed to the app before any invoke, or the commands have no history to
  // read.
  StatsCommands() { test_.use_history(database_); }

  testing::ScopedTimeZone zone_{"UTC"};
  // 2025-03-15 12:00 UTC.
  std::shared_ptr<runtime::ManualClock> clock_ = std::make_shared<runtime::ManualClock>(
      std::chrono::system_clock::time_point(std::chrono::seconds(1'742'040'000)));
  // Members are initialised in declaration order. clock_ must precede test_, which takes it, and
  // files_ must precede database_, which it opens.
  testing::TestApp test_{{.clock = clock_}};
  testing::DbFiles files_;
  std::shared_ptr<storage::db::Database> database_ = files_.open();
};

TEST_F(StatsCommands, HistoryPagingIsBoundedNotRefused) {
  files_.insert_transcript("first", 100);
  files_.insert_transcript("second", 200);
  // A limit of 0 is raised to one item and an offset of -5 is treated as 0. The newest row,
  // "second" at timestamp 200, comes first, and total counts both rows whatever the page.
  const auto page = test_.invoke("get_transcript_history", {{"limit", 0}, {"offset", -5}}).value();
  ASSERT_EQ(page["items"].size(), 1u);
  EXPECT_EQ(page["items"][0]["finalText"], "second");
  EXPECT_EQ(page["total"], 2);

  const auto past_end = test_.invoke("get_transcript_history", {{"limit", 10}, {"offset", 5}});
  // An offset past the end gives an empty page, but the total is unchanged.
  EXPECT_EQ(past_end.value(), (json{{"items", json::array()}, {"total", 2}}));
}

TEST_F(StatsCommands, SearchPagesAtMostAHundredItemsWithTheFullTotal) {
  // The recursive query inserts 120 rows, "note 1" to "note 120", with timestamps 1 to 120.
  files_.execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
      "INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, word_count) "
      "SELECT '', 'note ' || i, i, 1.0, 2 FROM n");
  files_.insert_transcript("other", 5);
  // " NOTE " matches "note 1" to "note 120" but not "other", so the query is trimmed and matched
  // regardless of case. The limit of 1000 is cut to 100, and the first item is the newest,
  // timestamp 120.
  const auto page =
      test_.invoke("search_transcripts", {{"query", " NOTE "}, {"limit", 1000}, {"offset", 0}})
          .value();
  EXPECT_EQ(page["items"].size(), 100u);
  EXPECT_EQ(page["total"], 120);
  EXPECT_EQ(page["items"][0]["finalText"], "note 120");
  // The count covers all 121 rows, "other" included.
  EXPECT_EQ(test_.invoke("get_transcript_count").value(), 121);
}

TEST_F(StatsCommands, LastTranscriptIsNullOnAnEmptyHistory) {
  EXPECT_EQ(test_.invoke("get_last_transcript").value(), nullptr);
  EXPECT_EQ(test_.invoke("get_transcript_count").value(), 0);
  files_.insert_transcript("newest", 100);
  EXPECT_EQ(test_.invoke("get_last_transcript").value()["finalText"], "newest");
}

TEST_F(StatsCommands, CopyLastTranscriptPutsItsFinalTextOnTheClipboard) {
  // With an empty history, copy fails with this text rather than writing an empty string.
  EXPECT_EQ(test_.invoke("copy_last_transcript").error(), "no transcript available");
  files_.insert_transcript("older", 100);
  files_.insert_transcript("newest text", 200);
  EXPECT_EQ(test_.invoke("copy_last_transcript").value(), nullptr);
  EXPECT_EQ(test_.clipboard().read_text().value(), "newest text");

  // A transcript still recording has an empty final text, which is copied as it is.
  files_.execute(
      "INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, word_count, "
      "status) VALUES ('', '', 300, 0, 0, 'recording')");
  // The 'recording' row has the newest timestamp, 300, so its empty final text is what gets
  // copied.
  EXPECT_EQ(test_.invoke("copy_last_transcript").value(), nullptr);
  EXPECT_EQ(test_.clipboard().read_text().value(), std::optional<std::string>(""));
}

TEST_F(StatsCommands, StatisticsCommandsAnswerTheirRecords) {
  files_.execute(
      "INSERT INTO monthly_stats (month, words_dictated, minutes_recorded, dictation_count, "
      "language_counts) VALUES ('2025-03', 80, 2.0, 2, '{\"en\":2}')");
  files_.execute(
      "INSERT INTO daily_stats (day, words, dictations, seconds) "
      "VALUES ('2025-03-15', 80, 2, 120)");

  const auto dashboard = test_.invoke("get_dashboard_stats").value();
  EXPECT_EQ(dashboard["month"], "2025-03");
  // Both the dashboard average and the card's average come from these figures. 80 words in 120
  // seconds give 40 words a minute, and 80 words over 2 dictations give 40 words per dictation.
  EXPECT_EQ(dashboard["averageWpm"], 40.0);
  // The only recorded day is the clock's own day, 2025-03-15, which gives a streak of 1.
  EXPECT_EQ(dashboard["currentStreakDays"], 1);
  EXPECT_EQ(dashboard["peakDay"], nullptr);
  EXPECT_EQ(dashboard["heatmap"].back(),
            (json{{"day", "2025-03-15"}, {"words", 80}, {"seconds", 120.0}}));

  // "2025-3" is accepted as the month 2025-03, and "2025-3-1" is likewise accepted as a start date
  // below.
  EXPECT_EQ(test_.invoke("get_stats_for_month", {{"month", "2025-3"}}).value()["wordsDictated"],
            80);
  const auto range =
      test_.invoke("get_stats_for_range", {{"start", "2025-3-1"}, {"end", "2025-03-31"}}).value();
  EXPECT_EQ(range["peakDay"], "2025-03-15");
  EXPECT_EQ(range["yearHeatmap"].size(), 366u);

  const auto card = test_.invoke("get_monthly_stats").value();
  EXPECT_EQ(card["averageWordsPerDictation"], 40.0);
  EXPECT_EQ(card["topLanguages"], (json::array({{{"language", "en"}, {"count", 2}}})));
  EXPECT_EQ(test_.invoke("get_stats_months").value(), (json::array({"2025-03"})));
}

TEST_F(StatsCommands, BadMonthsAndDatesReachThePageAsPassed) {
  EXPECT_EQ(test_.invoke("get_stats_for_month", {{"month", "March"}}).error(),
            "invalid date: March");
  EXPECT_EQ(test_.invoke("get_stats_for_month", {{"month", "2025-13"}}).error(),
            "invalid date: 2025-13");
  // Both dates are bad, but the error names the start, so start is checked before end. Impossible
  // dates such as 30 February are refused, not rolled over.
  EXPECT_EQ(test_.invoke("get_stats_for_range", {{"start", "2025-02-30"}, {"end", "x"}}).error(),
            "invalid date: 2025-02-30");
}

TEST_F(StatsCommands, APoisonedDatabaseFailsEveryCommand) {
  database_->poison_for_testing();
  // Every command gets valid arguments, so the poisoned database is the only thing that can fail
  // it.
  const std::pair<const char*, json> calls[] = {
      {"get_stats_months", json::object()},
      {"get_monthly_stats", json::object()},
      {"search_transcripts", {{"query", "a"}, {"limit", 1}, {"offset", 0}}},
      {"get_dashboard_stats", json::object()},
      {"get_last_transcript", json::object()},
      {"get_stats_for_month", {{"month", "2025-03"}}},
      {"get_stats_for_range", {{"start", "2025-03-01"}, {"end", "2025-03-02"}}},
      {"copy_last_transcript", json::object()},
      {"get_transcript_count", json::object()},
      {"get_transcript_history", {{"limit", 1}, {"offset", 0}}},
  };
  for (const auto& [command, args] : calls) {
    SCOPED_TRACE(command);
    EXPECT_EQ(test_.invoke(command, args).error(), "database poisoned");
  }
  // A bad date is still reported as such, not as "database poisoned", so the argument is checked
  // before the database is touched.
  EXPECT_EQ(test_.invoke("get_stats_for_month", {{"month", "2025-13"}}).error(),
            "invalid date: 2025-13");
}

}  // namespace
}  // namespace tarnwick::commands::stats
