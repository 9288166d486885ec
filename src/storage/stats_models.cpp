#include "storage/stats_models.h"

#include <algorithm>
#include <limits>

namespace tarnwick::storage::models {

namespace {

// Typists manage about 40 words a minute.
constexpr double TYPING_WORDS_PER_MINUTE = 40.0;

}  // namespace

std::vector<LanguageCount> top_languages(std::string_view language_counts) {
  const auto counts = nlohmann::json::parse(language_counts, nullptr, false);
  std::vector<LanguageCount> out;
  if (!counts.is_object()) return out;
  for (const auto& [language, count] : counts.items()) {
    if (count.is_number_unsigned() &&
        count.get<uint64_t>() > uint64_t{std::numeric_limits<int64_t>::max()}) {
      continue;
    }
    if (count.is_number_integer()) out.push_back({language, count.get<int64_t>()});
  }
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
  stats.average_words_per_dictation = totals.dictation_count < 1
                                          ? 0.0
                                          : static_cast<double>(totals.words_dictated) /
                                                static_cast<double>(totals.dictation_count);
  stats.typing_time_saved_minutes =
      static_cast<double>(totals.words_dictated) / TYPING_WORDS_PER_MINUTE;
  stats.top_languages = top_languages(totals.language_counts);
  return stats;
}

nlohmann::ordered_json to_json(const LanguageCount& count) {
  nlohmann::ordered_json out;
  out["language"] = count.language;
  out["count"] = count.count;
  return out;
}

nlohmann::ordered_json to_json(const MonthlyStats& stats) {
  auto languages = nlohmann::ordered_json::array();
  for (const auto& language : stats.top_languages) languages.push_back(to_json(language));
  nlohmann::ordered_json out;
  out["month"] = stats.month;
  out["wordsDictated"] = stats.words_dictated;
  out["minutesRecorded"] = stats.minutes_recorded;
  out["dictationCount"] = stats.dictation_count;
  out["translationsUsed"] = stats.translations_used;
  out["averageWordsPerDictation"] = stats.average_words_per_dictation;
  out["typingTimeSavedMinutes"] = stats.typing_time_saved_minutes;
  out["topLanguages"] = std::move(languages);
  return out;
}

}  // namespace tarnwick::storage::models
