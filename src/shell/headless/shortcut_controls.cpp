/*
 * Registers shortcut.press and shortcut.release, which both run play_key and differ only in the
 * ShortcutState passed to the app's global shortcuts. play_key uses the message's accelerator when
 * it is given as text, and otherwise asks dictation_shortcut for the registered one.
 */
#include "shell/headless/shortcut_controls.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "shell/app.h"

namespace tarnwick::shell::headless {

namespace {

std::expected<nlohmann::json, std::string> play_key(App& app,
                                                    const DictationShortcut& dictation_shortcut,
                                                    const nlohmann::json& message,
                                                    ShortcutState state) {
  std::string accelerator;
  // A null accelerator counts as absent, so the dictation shortcut is used. A read error, or no
  // registered shortcut, fails the verb before anything is delivered.
  if (const auto given = message.find("accelerator"); given != message.end() && !given->is_null()) {
    if (!given->is_string()) return std::unexpected(std::string("accelerator must be a text"));
    accelerator = given->get<std::string>();
  } else {
    auto current = dictation_shortcut();
    if (!current) return std::unexpected(current.error());
    if (!*current) return std::unexpected(std::string("no dictation shortcut is registered"));
    accelerator = std::move(**current);
  }
  if (auto delivered = app.global_shortcuts().deliver(accelerator, state); !delivered) {
    return std::unexpected(delivered.error());
  }
  return nullptr;
}

}  // namespace

void register_shortcut_controls(App& app, DictationShortcut dictation_shortcut) {
  const std::pair<const char*, ShortcutState> verbs[] = {
      {"shortcut.press", ShortcutState::Pressed},
      {"shortcut.release", ShortcutState::Released},
  };
  for (const auto& [verb, state] : verbs) {
    // Each lambda keeps its own copy of dictation_shortcut and holds the app by reference.
    app.register_control(verb, [&app, dictation_shortcut, state](const nlohmann::json& message) {
      return play_key(app, dictation_shortcut, message, state);
    });
  }
}

}  // namespace tarnwick::shell::headless
