#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "providers/hosted/access.h"
#include "providers/hosted/answers.h"
#include "providers/hosted/time_zone.h"
#include "providers/provider.h"

namespace tarnwick::providers::hosted {

// Clean-up, re-polish and translation through the account service: one JSON POST each
// ("/v1/cleanup", "/v1/repolish", "/v1/translate"). Neither retries nor renews the session;
// callers do. Immutable; thread-safe.
class HostedCleanupProvider final : public CleanupProvider {
 public:
  // `utc_offset` is asked at each clean-up request for the local time zone's offset.
  explicit HostedCleanupProvider(HostedAccess access,
                                 UtcOffsetSource utc_offset = local_utc_offset_seconds)
      : access_(std::move(access)), utc_offset_(std::move(utc_offset)) {}

  ProviderResult<CleanupResult> cleanup(std::string text, CleanupOptions options) const override;
  ProviderResult<std::string> repolish(std::string text, RepolishOptions options) const override;
  ProviderResult<TranslationResult> translate(std::string text,
                                              TranslateOptions options) const override;

  // The step the three share: POSTs `body` to `path` and judges the answer with `label` in its
  // messages; the answer's "text" comes back trimmed of white space at both ends.
  ProviderResult<TextResponse> post_text(std::string_view path, std::string_view label,
                                         nlohmann::json body) const;

 private:
  HostedAccess access_;
  UtcOffsetSource utc_offset_;
};

}  // namespace tarnwick::providers::hosted
