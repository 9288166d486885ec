/*
 * Tests the word counting and the monthly and daily stats rows that finishing and editing
 * dictations keep. count_fixes is checked as a pure function on text pairs. The HistoryTest
 * fixture drives the database with a settable clock (set_now) and a time zone, then reads the
 * stats tables back as SQL text or integers. Monthly rows are keyed by UTC month and daily rows by
 * local date. The last test builds the summary card from a monthly totals row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "storage/db.h"
#include "storage/stats_models.h"
#include "support/history_fixture.h"

namespace tarnwick::storage::db {
namespace {

using testing::HistoryTest;
using testing::ScopedTimeZone;

// From the cases, the first count is raw words with no match in the final text, and the second is
// how many of those are fillers. Matching ignores case (including ß and É), punctuation and word
// order, and treats U+00A0 and U+3000 as spaces. Extra final words count for nothing. "dont"
// against "don't" counts 1, so an apostrophe makes a different word. "(well, ERM hmm" gives {3, 2}
// because "well" is counted but is not a filler.
TEST(CountFixes, CountsRawWordsTheFinalTextDoesNotAccountFor) {
  struct Case {
    const char* raw;
    const char* final_text;
    Fixes expected;
  };
  const Case cases[] = {
      {"Um, so I think uh we should", "So I think we should", {2, 2}},
      {"Hello world", "Hello, World!", {0, 0}},
      {"the the cat", "the cat", {1, 0}},
      {"umm ah", "", {2, 0}},
      {"dont", "don't", {1, 0}},
      {"... - !", "", {0, 0}},
      {"", "", {0, 0}},
      {"(well, ERM hmm", "", {3, 2}},
      {"Straße ÉCOLE 42", "straße école 42", {0, 0}},
      {"one\u00a0two\u3000three", "three two one extra", {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(count_fixes(c.raw, c.final_text), c.expected);
  }
}

using DbStats = HistoryTest;

// One 90-second part gives minutes_recorded 1.5 and seconds 90.0, and ten final words give 10.
// fixes_made is 1 because the raw word "raw" is not in the final text. The month and day come from
// the fixture's default clock.
TEST_F(DbStats, FirstDictationOfAMonthCreatesItsRows) {
  const int64_t id = streaming_with_parts({});
  add_part(id, 0, 90);
  ASSERT_TRUE(database_->complete_transcript_part(id, 0, "raw", "en").has_value());
  ASSERT_TRUE(database_
                  ->finalize_streaming_transcript_text(id, "a b c d e f g h i j", Translated::No,
                                                       std::nullopt, std::nullopt)
                  .has_value());
  EXPECT_EQ(query_text("SELECT month || '|' || words_dictated || '|' || minutes_recorded || '|' || "
                       "dictation_count || '|' || translations_used || '|' || language_counts || "
                       "'|' || fixes_made FROM monthly_stats"),
            R"(2023-11|10|1.5|1|0|{"en":1}|1)");
  EXPECT_EQ(query_text("SELECT day || '|' || words || '|' || dictations || '|' || seconds || '|' "
                       "|| fixes || '|' || fillers FROM daily_stats"),
            "2023-11-14|10|1|90.0|1|0");
}

// The stored JSON is re-serialised without spaces and with sorted keys. Text that is not a JSON
// object ("not json", "[1]") starts again from an empty object. A count that is not an integer
// (2.5, "many") is kept unchanged rather than incremented.
TEST_F(DbStats, LanguageCountsAreRewrittenCompactlyAndSorted) {
  struct Case {
    const char* stored;
    std::optional<std::string> language;
    const char* expected;
  };
  const Case cases[] = {
      {"{\"en\": 1}", "de", R"({"de":1,"en":2})"}, {"{\"en\": 1}", std::nullopt, R"({"en":1})"},
      {"not json", "en", R"({"en":1})"},           {"[1]", std::nullopt, "{}"},
      {"{\"en\": 2.5}", "en", R"({"en":2.5})"},    {"{\"en\": \"many\"}", "en", R"({"en":"many"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The row is reset to dictation_count 4 on every pass, so the final check sees 4 plus the last
    // case's single dictation, which is 5.
    files_.execute("DELETE FROM monthly_stats");
    files_.execute(
        "INSERT INTO monthly_stats (month, dictation_count, language_counts) VALUES "
        "('2023-11', 4, '" +
        std::string(c.stored) + "')");
    if (c.language == "de") dictation("en");  // the English count moves too
    dictation(c.language);
    EXPECT_EQ(query_text("SELECT language_counts FROM monthly_stats"), c.expected);
  }
  EXPECT_EQ(query_int("SELECT dictation_count FROM monthly_stats"), 5);
}

// Months are UTC; days are local dates, found through the zone's rules on each instant.
TEST_F(DbStats, DaysFollowLocalTimeAcrossADaylightSavingChangeAndMonthsStayUtc) {
  ScopedTimeZone berlin("Europe/Berlin");
  struct Case {
    int64_t finished_at;
    const char* day;
    const char* month;
  };
  const Case cases[] = {
      {1743291000, "2025-03-30", "2025-03"},  // 23:30 UTC, 00:30 CET
      {1743373800, "2025-03-31", "2025-03"},  // 22:30 UTC, 00:30 CEST after the change
      {1743460200, "2025-04-01", "2025-03"},  // local April, UTC still March
      {1729985400, "2024-10-27", "2024-10"},  // 01:30 CEST on the day summer time ends
      {1730071800, "2024-10-28", "2024-10"},  // 23:30 UTC, 00:30 CET
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    set_now(c.finished_at);
    dictation("en", 2);
    EXPECT_EQ(query_int("SELECT words FROM daily_stats WHERE day = '" + std::string(c.day) + "'"),
              2);
    EXPECT_GE(query_int("SELECT COUNT(*) FROM monthly_stats WHERE month = '" +
                        std::string(c.month) + "'"),
              1);
  }
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM daily_stats"), 5);
  EXPECT_EQ(query_int("SELECT dictation_count FROM monthly_stats WHERE month = '2025-03'"), 3);
}

// Finishing counts the 3 words under the local day the transcript finished (2025-04-01), but the
// edit subtracts under the day of its timestamp. The seeded 7 on 2025-03-30 drops by 2 (3 words to
// 1) to 5, and 2025-04-01 keeps 3. The UTC month goes from 3 to 1.
TEST_F(DbStats, EditsCorrectTheDayAndMonthOfTheTranscriptsOwnTimestamp) {
  ScopedTimeZone berlin("Europe/Berlin");
  set_now(1743291000);  // created 2025-03-29 23:30 UTC, 2025-03-30 local
  const int64_t id = streaming_with_parts({"complete:a b c"});
  set_now(1743460200);  // finished in local April
  ASSERT_TRUE(database_
                  ->finalize_streaming_transcript_text(id, "a b c", Translated::No, std::nullopt,
                                                       std::nullopt)
                  .has_value());
  files_.execute("INSERT INTO daily_stats (day, words) VALUES ('2025-03-30', 7)");

  ASSERT_TRUE(database_->update_transcript_text(id, "a").has_value());
  EXPECT_EQ(query_int("SELECT words FROM daily_stats WHERE day = '2025-03-30'"), 5);
  EXPECT_EQ(query_int("SELECT words FROM daily_stats WHERE day = '2025-04-01'"), 3);
  EXPECT_EQ(query_int("SELECT words_dictated FROM monthly_stats WHERE month = '2025-03'"), 1);
}

// The average is 120 / 4 = 30.0. Only integer language counts are kept, so "fr" (2.5) and "it"
// ("x") drop out. The rest are ordered by count, then by name for the tie between de and nl. A
// month with no dictations averages 0.0.
TEST(MonthlyStatsCard, AveragesAndLanguagesComeFromTheTotals) {
  const auto stats = models::monthly_stats_from_totals(
      {.month = "2025-03",
       .words_dictated = 120,
       .minutes_recorded = 2.5,
       .dictation_count = 4,
       .translations_used = 1,
       .language_counts = R"({"de":1,"en":3,"fr":2.5,"it":"x","nl":1})"});
  EXPECT_EQ(models::to_json(stats).dump(),
            R"({"month":"2025-03","wordsDictated":120,"minutesRecorded":2.5,"dictationCount":4,)"
            R"("translationsUsed":1,"averageWordsPerDictation":30.0,"typingTimeSavedMinutes":3.0,)"
            R"("topLanguages":[{"language":"en","count":3},{"language":"de","count":1},)"
            R"({"language":"nl","count":1}]})");
  EXPECT_EQ(models::monthly_stats_from_totals({.month = "2025-04"}).average_words_per_dictation,
            0.0);
}

}  // namespace
}  // namespace tarnwick::storage::db
