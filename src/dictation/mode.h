#pragma once

#include <cstdint>
#include <string_view>

#include "storage/settings_model.h"

namespace tarnwick::dictation::mode {

// How the dictation shortcut drives a dictation; a setting, so the settings model owns the type.
using DictationMode = storage::models::DictationMode;

// One event of the dictation shortcut.
enum class KeyState : uint8_t { Pressed, Released };

// "Toggle" or "PushToTalk", as log lines show the mode.
constexpr std::string_view log_name(DictationMode mode) {
  return mode == DictationMode::Toggle ? "Toggle" : "PushToTalk";
}

// "Pressed" or "Released", as log lines show the key state.
constexpr std::string_view log_name(KeyState key_state) {
  return key_state == KeyState::Pressed ? "Pressed" : "Released";
}

}  // namespace tarnwick::dictation::mode
