#pragma once

#include <optional>
#include <string>

#include "dictation/mode.h"

namespace tarnwick::dictation {

// The settings a dictation reads, as one snapshot copied whole wherever it is handed on (to the
// recorder, the transcription session and the pipeline after stop). The field names are those of
// the pages' settings record, so that record can take this one's place.
struct DictationSettings {
  mode::DictationMode dictation_mode = mode::DictationMode::Toggle;
  bool show_dictation_bar = false;
  // The pinned microphone's name; none follows the system default.
  std::optional<std::string> input_device;
};

}  // namespace tarnwick::dictation
