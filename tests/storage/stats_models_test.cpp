/*
 * Pins the JSON form of the stats records: to_json must write every member in the fixed order
 * listed, even members left at their defaults. Nested heatmap and language entries come out as
 * objects of their own.
 */
#include "storage/stats_models.h"

#include <gtest/gtest.h>

namespace tarnwick::storage::models {
namespace {

// Collects an ordered_json object's keys in insertion order, so the comparisons below check order
// as well as presence.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(StatsModels, RecordsWriteEveryKeyInFieldOrder) {
  const DashboardStats stats{.heatmap = {{"2025-03-01", 3, 1.5}}};
  const auto json = to_json(stats);
  EXPECT_EQ(keys_of(json),
            (std::vector<std::string>{"month", "wordsDictated", "wordsPrevMonth", "minutesRecorded",
                                      "dictationCount", "averageWpm", "fixesMade", "fillersRemoved",
                                      "currentStreakDays", "longestStreakDays", "heatmap",
                                      "typingTimeSavedMinutes", "peakDay", "peakDayWords",
                                      "longestDictationSecs", "yearHeatmap"}));
  // peakDay is not given here, yet it must still appear, as null, rather than be left out.
  EXPECT_EQ(json["peakDay"], nullptr);
  EXPECT_EQ(json["heatmap"][0].dump(), R"({"day":"2025-03-01","words":3,"seconds":1.5})");

  const MonthlyStats month{.month = "2025-03", .top_languages = {{"de", 5}}};
  EXPECT_EQ(keys_of(to_json(month)),
            (std::vector<std::string>{"month", "wordsDictated", "minutesRecorded", "dictationCount",
                                      "translationsUsed", "averageWordsPerDictation",
                                      "typingTimeSavedMinutes", "topLanguages"}));
  EXPECT_EQ(to_json(month)["topLanguages"].dump(), R"([{"language":"de","count":5}])");
}

}  // namespace
}  // namespace tarnwick::storage::models
