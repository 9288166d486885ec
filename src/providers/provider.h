#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "providers/error.h"
#include "providers/options.h"

namespace tarnwick::providers {

using error::ProviderError;
using error::ProviderResult;

// Speech to text. Implementations hold no mutable state: one object may serve several requests
// at once from any threads. Each operation owns its inputs and blocks its caller until the
// service has answered, so callers run it on a runtime worker, never on the main loop.
class TranscriptionProvider {
 public:
  virtual ~TranscriptionProvider() = default;

  // The text of the WAV file at `audio_path`. The file is read while the request is sent and must
  // stay in place until this returns; it is never modified.
  virtual ProviderResult<Transcript> transcribe(std::filesystem::path audio_path,
                                                TranscriptionOptions options) const = 0;
};

// The text actions of a dictation. Same contract as TranscriptionProvider.
class CleanupProvider {
 public:
  virtual ~CleanupProvider() = default;

  virtual ProviderResult<CleanupResult> cleanup(std::string text, CleanupOptions options) const = 0;
  // The text rewritten in another tone.
  virtual ProviderResult<std::string> repolish(std::string text, RepolishOptions options) const = 0;
  virtual ProviderResult<TranslationResult> translate(std::string text,
                                                      TranslateOptions options) const = 0;
};

// One transcription and one clean-up provider, bound to the session as it was when the bundle was
// made: after a token renewal the caller makes a new bundle. Immutable; share it (for instance in
// a shared_ptr) between the tasks it serves.
struct ProviderBundle {
  std::unique_ptr<TranscriptionProvider> transcription;
  std::unique_ptr<CleanupProvider> cleanup;
};

}  // namespace tarnwick::providers
