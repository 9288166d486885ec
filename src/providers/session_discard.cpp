/*
 * Discards a transcription session on the account service. It first renews the saved tokens if
 * they are due, then resolves the session again so that the request carries the current token. It
 * sends one DELETE through the account state's API client and maps every outcome onto a
 * ProviderError kind.
 */
#include "providers/session_discard.h"

#include <fmt/format.h>

#include "auth/account_state.h"
#include "auth/api/http_errors.h"
#include "auth/api/token_renewal.h"
#include "auth/session.h"
#include "providers/hosted/access.h"
#include "providers/http.h"
#include "providers/resolution.h"
#include "shell/app.h"

namespace tarnwick::providers {

namespace {

using error::ProviderError;

// The session is renewed first when its token is due; without one nothing is sent.
error::ProviderResult<void> make_session_fresh(shell::App& app) {
  auto fresh = auth::api::ensure_fresh_tokens(app);
  if (!fresh) {
    // A renewal failure that already holds a ProviderError passes through unchanged. Any other
    // failure becomes Unauthorized, with that failure's display text.
    if (const auto* provider_error = error::provider_error_of(fresh.error())) {
      return std::unexpected(*provider_error);
    }
    return std::unexpected(
        ProviderError{ProviderError::Kind::Unauthorized, fresh.error().display()});
  }
  return {};
}

}  // namespace

error::ProviderResult<void> discard_transcription_session(shell::App& app, std::string session_id) {
  if (auto fresh = make_session_fresh(app); !fresh) return fresh;
  // This is resolved after the renewal, so the access token is the one the renewal may just have
  // saved.
  auto session = resolve_hosted_session(app);
  if (!session) return std::unexpected(ProviderError::unauthorized());
  const hosted::HostedAccess access{.api_base = std::move(session->api_base),
                                    .access_token = std::move(session->access_token),
                                    .client = app.state<auth::AccountState>().api_client};

  const auto sent = access.client->send(
      access.request(auth::api::Method::Delete, "/v1/transcribe/session/" + session_id));
  // No answer at all, for example when the connection fails, counts as a Request error. An answer
  // with a bad status is handled below.
  if (!sent) {
    return std::unexpected(ProviderError::request(
        fmt::format("Failed to discard hosted transcription: {}", sent.error().message)));
  }
  // A 401 gets its own unauthorized error instead of the generic Response failure at the end.
  if (sent->status == 401) return std::unexpected(ProviderError::unauthorized());
  if (sent->is_success()) return {};
  const auto failed = http::error_response_body(*sent);
  return std::unexpected(
      ProviderError::response(fmt::format("Failed to discard hosted transcription ({}): {}",
                                          auth::api::status_text(failed.status), failed.text)));
}

}  // namespace tarnwick::providers
