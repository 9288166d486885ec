/*
 * Turns the saved sign-in session into hosted providers without sending anything.
 * resolve_hosted_session reads the base address and access token into shared strings. The bundle
 * wraps them, with the caller's client, into one HostedAccess, and both providers are built from
 * it. A missing or unreadable session ends as nullopt, or as an unauthorized error.
 */
#include "providers/resolution.h"

#include "auth/api/base_address.h"
#include "auth/session.h"
#include "providers/hosted/cleanup_provider.h"
#include "providers/hosted/transcription_provider.h"

namespace tarnwick::providers {

std::optional<HostedSession> resolve_hosted_session(shell::App& app) {
  if (!auth::session::has_valid_session(app)) return std::nullopt;
  // A session that cannot be read counts as none; the reader has already said why.
  auto loaded = auth::session::load_tokens(app);
  // The outer check catches a load that failed; the inner one catches a load that found no tokens.
  // Both count as no session.
  if (!loaded || !loaded->has_value()) return std::nullopt;
  return HostedSession{
      .api_base = std::make_shared<const std::string>(auth::api::resolve_api_base()),
      .access_token = std::make_shared<const std::string>(std::move((*loaded)->access_token)),
  };
}

ProviderResult<ProviderBundle> resolve_provider_bundle_with_client(
    shell::App& app, std::shared_ptr<auth::api::ApiClient> client) {
  auto session = resolve_hosted_session(app);
  // Any reason for a missing session is reported the same way, as unauthorized.
  if (!session) return std::unexpected(ProviderError::unauthorized());
  const hosted::HostedAccess access{.api_base = std::move(session->api_base),
                                    .access_token = std::move(session->access_token),
                                    .client = std::move(client)};
  return ProviderBundle{
      .transcription = std::make_unique<hosted::HostedTranscriptionProvider>(access),
      .cleanup = std::make_unique<hosted::HostedCleanupProvider>(access),
  };
}

}  // namespace tarnwick::providers
