#pragma once

#include <nlohmann/json.hpp>

namespace tarnwick::storage::legacy_settings {

// Rewrites the keys that older versions kept in "appSettings" into their current form, in place:
// drops "apiBaseUrl" and "api_base_url", turns tone "raw" into "natural", replaces
// "autoDetectLanguage"/"defaultLanguage" by "spokenLanguage" and a string "translationTarget" by
// "outputLanguage". True when the object changed.
// REQUIRES: `settings` is an object.
bool migrate(nlohmann::json& settings);

}  // namespace tarnwick::storage::legacy_settings
