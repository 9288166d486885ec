#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::storage::models {

// A language and the number of dictations that carried it.
struct LanguageCount {
  std::string language;
  int64_t count = 0;

  bool operator==(const LanguageCount&) const = default;
};

// One month's statistics card. Written to JSON, never read from it.
struct MonthlyStats {
  std::string month;  // "YYYY-MM", UTC
  int64_t words_dictated = 0;
  double minutes_recorded = 0;
  int64_t dictation_count = 0;
  int64_t translations_used = 0;
  double average_words_per_dictation = 0;    // 0 without dictations
  double typing_time_saved_minutes = 0;      // the words at 40 words a minute
  std::vector<LanguageCount> top_languages;  // largest count first

  bool operator==(const MonthlyStats&) const = default;
};

// One stored row of `monthly_stats`, as read for a card.
struct MonthTotals {
  std::string month;
  int64_t words_dictated = 0;
  double minutes_recorded = 0;
  int64_t dictation_count = 0;
  int64_t translations_used = 0;
  std::string language_counts = "{}";  // the stored JSON text
};

// The card of one month: the totals with the averages and languages worked out.
MonthlyStats monthly_stats_from_totals(const MonthTotals& totals);

// Every language of a stored `language_counts` object that has an integer count, largest count
// first (equal counts in key order). Text that is not a JSON object gives none.
std::vector<LanguageCount> top_languages(std::string_view language_counts);

// {"language", "count"}
nlohmann::ordered_json to_json(const LanguageCount& count);
// The eight camelCase keys in field order.
nlohmann::ordered_json to_json(const MonthlyStats& stats);

}  // namespace tarnwick::storage::models
