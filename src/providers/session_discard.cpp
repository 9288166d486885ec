#include "providers/session_discard.h"

#include <fmt/format.h>

#include "auth/api/http_errors.h"
#include "auth/session.h"
#include "providers/hosted/access.h"
#include "providers/http.h"
#include "providers/resolution.h"
#include "shell/app.h"
#include "state.h"

namespace tarnwick::providers {

namespace {

using error::ProviderError;

// FIXME: the account flows' token renewal (`ensure_fresh_tokens`) belongs here; until it exists
// the step only requires a saved session, failing as the renewal does without one.
error::ProviderResult<void> make_session_fresh(shell::App& app) {
  auto loaded = auth::session::load_tokens(app);
  if (!loaded)
    return std::unexpected(
        ProviderError{ProviderError::Kind::Unauthorized, loaded.error().display()});
  if (!loaded->has_value()) {
    return std::unexpected(ProviderError{ProviderError::Kind::Unauthorized, "Not signed in"});
  }
  return {};
}

}  // namespace

error::ProviderResult<void> discard_transcription_session(shell::App& app, std::string session_id) {
  if (auto fresh = make_session_fresh(app); !fresh) return fresh;
  auto session = resolve_hosted_session(app);
  if (!session) return std::unexpected(ProviderError::unauthorized());
  const hosted::HostedAccess access{.api_base = std::move(session->api_base),
                                    .access_token = std::move(session->access_token),
                                    .client = app.state<state::AppState>().api_client};

  const auto sent = access.client->send(
      access.request(auth::api::Method::Delete, "/v1/transcribe/session/" + session_id));
  if (!sent) {
    return std::unexpected(ProviderError::request(
        fmt::format("Failed to discard hosted transcription: {}", sent.error().message)));
  }
  if (sent->status == 401) return std::unexpected(ProviderError::unauthorized());
  if (sent->is_success()) return {};
  const auto failed = http::error_response_body(*sent);
  return std::unexpected(
      ProviderError::response(fmt::format("Failed to discard hosted transcription ({}): {}",
                                          auth::api::status_text(failed.status), failed.text)));
}

}  // namespace tarnwick::providers
