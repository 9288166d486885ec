#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "base/json_tokens.h"
#include "storage/settings_model.h"

namespace tarnwick::storage::models {

// The reading rules of the settings record, shared by the stored and the pages' form: six
// required keys ("shortcut", "dictationMode", "autoPaste", "soundOnStartStop", "tone",
// "vocabulary"), defaults for the others, "showBubble" and "show_bubble" as aliases of
// "showDictationBar", unknown keys ignored, enumerations by wire name. All-or-nothing: the first
// problem, in the order the input gives it, fails the read with serde's wording.
std::expected<StoredAppSettings, std::string> read_stored_settings(json_tokens::Tokens tokens);
std::expected<StoredAppSettings, std::string> read_stored_settings(const nlohmann::json& value);
std::expected<PublicAppSettings, std::string> read_public_settings(json_tokens::Tokens tokens);

// A `Tone` given as a command argument: its wire name, or the one-entry object form; any other
// value fails with "invalid type: {}, expected string or map".
std::expected<Tone, std::string> decode_tone_argument(const nlohmann::json& value);

// Command-argument readers, found by the dispatcher through argument-dependent lookup. They read
// the argument as the page wrote it, so a member given twice is refused.
std::expected<PublicAppSettings, std::string> decode_token_argument(
    json_tokens::Tokens tokens, std::type_identity<PublicAppSettings>);
std::expected<Tone, std::string> decode_token_argument(json_tokens::Tokens tokens,
                                                       std::type_identity<Tone>);

}  // namespace tarnwick::storage::models
