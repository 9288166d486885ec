#pragma once

#include <nlohmann/json.hpp>

#include "providers/options.h"

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::ai_actions {

// {"text", "sourceLanguage"}, the source language null when the service reported none.
nlohmann::ordered_json to_json(const providers::TranslationResult& result);

// `repolish_review_transcript`, `translate_review_transcript`, `onboarding_repolish_demo`,
// `onboarding_translate_demo`: a tone change or a translation through the hosted text service,
// each waiting its turn in the app's service line, with its own dictation service and account
// scope.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::ai_actions
