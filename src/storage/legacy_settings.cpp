/*
 * Migrates an old settings object in place through four independent steps, each returning whether
 * it changed anything. `migrate` runs every step and ORs the results. The two tables map the old
 * language picker's codes and the old English target names to current codes.
 */
#include "storage/legacy_settings.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>
#include <utility>

namespace tarnwick::storage::legacy_settings {

namespace {

// The languages the old language picker offered; any other old choice means "detect".
constexpr std::array<std::string_view, 13> SPOKEN_LANGUAGE_CODES = {
    "en", "es", "fr", "pt", "hi", "de", "nl", "it", "zh", "ar", "ru", "ja", "ko"};

// The old translation targets were English language names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> TRANSLATION_TARGET_CODES = {
    {{"french", "fr"}, {"indonesian", "id"}, {"english", "en"}, {"spanish", "es"}}};

bool drop_api_base(nlohmann::json& settings) {
  // Both spellings are erased even when the first is found, so neither survives.
  const bool camel = settings.erase("apiBaseUrl") > 0;
  const bool snake = settings.erase("api_base_url") > 0;
  return camel || snake;
}

bool replace_raw_tone(nlohmann::json& settings) {
  const auto tone = settings.find("tone");
  if (tone == settings.end() || *tone != "raw") return false;
  *tone = "natural";
  return true;
}

bool replace_language_pair(nlohmann::json& settings) {
  const auto auto_detect = settings.find("autoDetectLanguage");
  const auto language = settings.find("defaultLanguage");
  const bool has_auto = auto_detect != settings.end();
  const bool has_language = language != settings.end();
  if (!has_auto && !has_language) return false;
  // Examples: {"autoDetectLanguage": false, "defaultLanguage": "de"} gives "de".
  // {"defaultLanguage": "sv"} gives "auto", since "sv" is not in the list. {"autoDetectLanguage":
  // true, "defaultLanguage": "fr"} gives "auto". A non-boolean autoDetectLanguage falls back to
  // whether defaultLanguage is absent.
  const bool detect =
      has_auto && auto_detect->is_boolean() ? auto_detect->get<bool>() : !has_language;
  const std::string code =
      has_language && language->is_string() ? language->get<std::string>() : "auto";
  const bool known = std::find(SPOKEN_LANGUAGE_CODES.begin(), SPOKEN_LANGUAGE_CODES.end(), code) !=
                     SPOKEN_LANGUAGE_CODES.end();
  settings.erase("autoDetectLanguage");
  settings.erase("defaultLanguage");
  // Written whenever either old key was present, even when only one of them was.
  settings["spokenLanguage"] = !detect && known ? code : "auto";
  return true;
}

bool replace_translation_target(nlohmann::json& settings) {
  const auto target = settings.find("translationTarget");
  if (target == settings.end() || !target->is_string()) return false;
  const auto& name = target->get_ref<const std::string&>();
  // Any name missing from the table becomes "same". Matching is case-sensitive, so "French" also
  // becomes "same".
  std::string_view output = "same";
  for (const auto& [english, code] : TRANSLATION_TARGET_CODES) {
    if (name == english) output = code;
  }
  const std::string chosen(output);
  settings.erase("translationTarget");
  settings["outputLanguage"] = chosen;
  return true;
}

}  // namespace

bool migrate(nlohmann::json& settings) {
  assert(settings.is_object());
  bool changed = drop_api_base(settings);
  // The call comes before `|| changed`, so each step runs even after an earlier step has already
  // changed something.
  changed = replace_raw_tone(settings) || changed;
  changed = replace_language_pair(settings) || changed;
  changed = replace_translation_target(settings) || changed;
  return changed;
}

}  // namespace tarnwick::storage::legacy_settings
