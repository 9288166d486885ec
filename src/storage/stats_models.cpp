/*
 * Turns a month's stored totals into its card and writes each statistics record as a JSON object.
 * monthly_stats_from_totals copies the totals, works out the average and the typing time saved,
 * and gets its languages from top_languages, which parses the stored counts text. Each to_json
 * overload sets its keys one by one on an ordered object, so they come out in the order written.
 */
#include "storage/stats_models.h"

#include <algorithm>
#include <limits>

#include "base/json_input.h"

namespace tarnwick::storage::models {

std::vector<LanguageCount> top_languages(std::string_view language_counts) {
  const auto counts = json_input::parse(language_counts);
  std::vector<LanguageCount> out;
  // Text that does not parse, or is not an object, gives an empty list rather than an error.
  if (!counts || !counts->is_object()) return out;
  for (const auto& [language, count] : counts->items()) {
    // An unsigned count above the int64_t maximum cannot be held as int64_t, so that language is
    // skipped rather than converted.
    if (count.is_number_unsigned() &&
        count.get<uint64_t>() > uint64_t{std::numeric_limits<int64_t>::max()}) {
      continue;
    }
    // Floats, strings and other non-integers are dropped: {"en": 3, "de": 1.5, "fr": 7} keeps only
    // en and fr.
    if (count.is_number_integer()) out.push_back({language, count.get<int64_t>()});
  }
  // Stable, so equal counts keep the order in which the parsed object lists them; the example
  // above gives fr 7, then en 3.
  std::ranges::stable_sort(out, std::ranges::greater{}, &LanguageCount::count);
  return out;
}

MonthlyStats monthly_stats_from_totals(const MonthTotals& totals) {
  MonthlyStats stats;
  stats.month = totals.month;
  stats.words_dictated = totals.words_dictated;
  stats.minutes_recorded = totals.minutes_recorded;
  stats.dictation_count = totals.dictation_count;
  stats.translations_used = totals.translations_used;
  // A zero or negative count gives 0.0 instead of a division; 1200 words over 30 dictations give
  // 40.0.
  stats.average_words_per_dictation = totals.dictation_count < 1
                                          ? 0.0
                                          : static_cast<double>(totals.words_dictated) /
                                                static_cast<double>(totals.dictation_count);
  // 1200 words at 40 words a minute give 30.0 minutes.
  stats.typing_time_saved_minutes =
      static_cast<double>(totals.words_dictated) / TYPING_WORDS_PER_MINUTE;
  stats.top_languages = top_languages(totals.language_counts);
  return stats;
}

namespace {

// Starts from an explicit array, so an empty vector writes [] and not null.
template <typename Record>
nlohmann::ordered_json to_json_array(const std::vector<Record>& records) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& record : records) out.push_back(to_json(record));
  return out;
}

}  // namespace

nlohmann::ordered_json to_json(const DayActivity& day) {
  nlohmann::ordered_json out;
  out["day"] = day.day;
  out["words"] = day.words;
  out["seconds"] = day.seconds;
  return out;
}

nlohmann::ordered_json to_json(const DashboardStats& stats) {
  nlohmann::ordered_json out;
  out["month"] = stats.month;
  out["wordsDictated"] = stats.words_dictated;
  out["wordsPrevMonth"] = stats.words_prev_month;
  out["minutesRecorded"] = stats.minutes_recorded;
  out["dictationCount"] = stats.dictation_count;
  out["averageWpm"] = stats.average_wpm;
  out["fixesMade"] = stats.fixes_made;
  out["fillersRemoved"] = stats.fillers_removed;
  out["currentStreakDays"] = stats.current_streak_days;
  out["longestStreakDays"] = stats.longest_streak_days;
  out["heatmap"] = to_json_array(stats.heatmap);
  out["typingTimeSavedMinutes"] = stats.typing_time_saved_minutes;
  // An absent peak day is written as null, so the key is always there.
  out["peakDay"] =
      stats.peak_day ? nlohmann::ordered_json(*stats.peak_day) : nlohmann::ordered_json(nullptr);
  out["peakDayWords"] = stats.peak_day_words;
  out["longestDictationSecs"] = stats.longest_dictation_secs;
  out["yearHeatmap"] = to_json_array(stats.year_heatmap);
  return out;
}

nlohmann::ordered_json to_json(const LanguageCount& language) {
  nlohmann::ordered_json out;
  out["language"] = language.language;
  out["count"] = language.count;
  return out;
}

nlohmann::ordered_json to_json(const MonthlyStats& stats) {
  nlohmann::ordered_json out;
  out["month"] = stats.month;
  out["wordsDictated"] = stats.words_dictated;
  out["minutesRecorded"] = stats.minutes_recorded;
  out["dictationCount"] = stats.dictation_count;
  out["translationsUsed"] = stats.translations_used;
  out["averageWordsPerDictation"] = stats.average_words_per_dictation;
  out["typingTimeSavedMinutes"] = stats.typing_time_saved_minutes;
  out["topLanguages"] = to_json_array(stats.top_languages);
  return out;
}

}  // namespace tarnwick::storage::models
