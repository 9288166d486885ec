#pragma once

#include "providers/hosted/access.h"
#include "providers/provider.h"

namespace tarnwick::providers::hosted {

// Transcribes through the account service: one POST "/v1/transcribe" per call, a multipart form
// with the audio streamed from disk. Neither retries nor renews the session; callers do.
// Immutable; thread-safe.
class HostedTranscriptionProvider final : public TranscriptionProvider {
 public:
  explicit HostedTranscriptionProvider(HostedAccess access) : access_(std::move(access)) {}

  ProviderResult<Transcript> transcribe(std::filesystem::path audio_path,
                                        TranscriptionOptions options) const override;

 private:
  HostedAccess access_;
};

}  // namespace tarnwick::providers::hosted
