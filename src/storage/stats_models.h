#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::storage::models {

// One day of an activity heatmap. Written to JSON, never read from it.
struct DayActivity {
  std::string day{};  // local date "%Y-%m-%d"
  int64_t words = 0;
  // Total dictation time of the day; the Stats page derives dictation time, pace and time saved
  // per day from it.
  double seconds = 0;

  bool operator==(const DayActivity&) const = default;
};

// The statistics of the dashboard, of a month or of a date range. Every key is always written.
struct DashboardStats {
  std::string month{};  // "YYYY-MM"
  int64_t words_dictated = 0;
  int64_t words_prev_month = 0;  // a range: the words of the equally long period before it
  double minutes_recorded = 0;
  int64_t dictation_count = 0;
  double average_wpm = 0;
  int64_t fixes_made = 0;
  int64_t fillers_removed = 0;
  int64_t current_streak_days = 0;
  int64_t longest_streak_days = 0;
  std::vector<DayActivity> heatmap{};  // 36 days, oldest first
  double typing_time_saved_minutes = 0;
  // A range's day with the most words (ties: the later day); null for the dashboard and a month.
  std::optional<std::string> peak_day{};
  int64_t peak_day_words = 0;
  // Longest single transcript in a range, from the transcripts that still exist; 0 otherwise.
  double longest_dictation_secs = 0;
  // A range: 366 days ending at its end date; empty otherwise.
  std::vector<DayActivity> year_heatmap{};

  bool operator==(const DashboardStats&) const = default;
};

// A language and how many dictations of a month carried it.
struct LanguageCount {
  std::string language{};
  int64_t count = 0;

  bool operator==(const LanguageCount&) const = default;
};

// The card of one month.
struct MonthlyStats {
  std::string month{};  // "YYYY-MM"
  int64_t words_dictated = 0;
  double minutes_recorded = 0;
  int64_t dictation_count = 0;
  int64_t translations_used = 0;
  double average_words_per_dictation = 0;
  double typing_time_saved_minutes = 0;        // words at 40 words per minute
  std::vector<LanguageCount> top_languages{};  // largest count first

  bool operator==(const MonthlyStats&) const = default;
};

// Typists manage about 40 words a minute: the basis of every "time saved" figure.
inline constexpr double TYPING_WORDS_PER_MINUTE = 40.0;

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

// camelCase keys in field order.
nlohmann::ordered_json to_json(const DayActivity& day);
nlohmann::ordered_json to_json(const DashboardStats& stats);
nlohmann::ordered_json to_json(const LanguageCount& language);
nlohmann::ordered_json to_json(const MonthlyStats& stats);

}  // namespace tarnwick::storage::models
