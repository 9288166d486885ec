#pragma once

#include <filesystem>

#include "dictation/backends.h"

namespace tarnwick::dictation::capture {

// The real capture of one dictation: an AudioRecorder writing into `folder` and the starter of the
// streaming transcription session that consumes its segments.
backends::DictationCapture prepare_capture(shell::App& app, std::filesystem::path folder);

}  // namespace tarnwick::dictation::capture
