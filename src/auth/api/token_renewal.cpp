#include "auth/api/token_renewal.h"

#include <algorithm>
#include <mutex>

#include "auth/account_state.h"
#include "auth/api.h"
#include "auth/api/anonymous_sign_in.h"
#include "auth/api/base_address.h"
#include "auth/api/http_errors.h"
#include "auth/api/revocation.h"
#include "auth/api/session_invalidation.h"
#include "auth/api/token_refresh.h"
#include "auth/device_identity.h"
#include "base/log.h"
#include "base/try.h"
#include "crypto/digest.h"
#include "shell/app.h"

namespace tarnwick::auth::api {

namespace {

using session::AuthTokens;

error::AppResult<AuthTokens> load_saved_session(shell::App& app) {
  auto loaded = TRY(session::load_tokens(app));
  if (!loaded) return std::unexpected(error::AppError::auth("Not signed in"));
  return std::move(*loaded);
}

bool is_dev_placeholder(const AuthTokens& tokens) {
  return tokens.access_token == session::DEV_PLACEHOLDER_TOKEN;
}

bool is_due(shell::App& app, const AuthTokens& tokens) {
  return session::access_token_needs_refresh(tokens.access_token, app.clock());
}

bool is_session_expired(const error::AppError& error) {
  return error.kind() == error::AppError::Kind::Auth && error.display() == SESSION_EXPIRED_MESSAGE;
}

// A refresh token the service issued that no saved session holds would stay valid on the server
// for its whole life; the service is asked to end it (one attempt, as at sign-out).
void revoke_dropped(const AuthTokens& started, const AuthTokens& dropped) {
  if (!dropped.refresh_token || dropped.refresh_token == started.refresh_token) return;
  if (auto revoked = revoke_desktop_session(*shared_client::CLIENT, resolve_api_base(),
                                            *dropped.refresh_token);
      !revoked) {
    log::warn(LOG_TARGET, "dropped renewal's refresh token was not revoked: {}",
              revoked.error().display());
  }
}

// Saves `tokens` over the session the renewal began with. A session signed out or replaced by a
// sign-in meanwhile is not the renewal's to write: the renewed tokens belong to no one then, and
// a new refresh token among them is revoked.
error::AppResult<void> save_over(shell::App& app, const AuthTokens& started,
                                 const AuthTokens& tokens) {
  const bool saved =
      TRY(session::save_tokens_if(app, session::holds_access_token(started.access_token), tokens));
  if (saved) return {};
  log::info(LOG_TARGET, "session changed during its renewal; the renewed tokens are dropped");
  revoke_dropped(started, tokens);
  return std::unexpected(error::AppError::auth(std::string(SESSION_CHANGED_MESSAGE)));
}

error::AppResult<AuthTokens> renew_anonymous_session(shell::App& app, const AuthTokens& started) {
  auto hash = device_identity::device_hash(*app.platform().io_registry);
  if (!hash) return std::unexpected(error::AppError::auth(std::move(hash.error())));
  log::info(LOG_TARGET, "refreshing near-expiry anonymous session");
  auto renewed = TRY(anonymous_sign_in(*shared_client::CLIENT, resolve_api_base(), *hash));
  TRY_VOID(save_over(app, started, renewed));
  return renewed;
}

error::AppResult<AuthTokens> renew_account_session(shell::App& app, AuthTokens tokens) {
  if (!tokens.refresh_token) {
    return std::unexpected(error::AppError::auth(std::string(SESSION_EXPIRED_MESSAGE)));
  }
  if (!tokens.refresh_rotation_id) {
    const auto started = tokens;
    tokens.refresh_rotation_id = new_rotation_id();
    TRY_VOID(save_over(app, started, tokens));
  }
  log::info(LOG_TARGET, "refreshing near-expiry production session");
  const auto answer = TRY(refresh_session(*shared_client::CLIENT, resolve_api_base(),
                                          *tokens.refresh_token, *tokens.refresh_rotation_id));
  auto renewed = session_from(answer);
  TRY_VOID(save_over(app, tokens, renewed));
  return renewed;
}

}  // namespace

error::AppResult<AuthTokens> ensure_fresh_tokens(shell::App& app) {
  auto tokens = TRY(load_saved_session(app));
  if (is_dev_placeholder(tokens) || !is_due(app, tokens)) return tokens;
  return refresh_tokens_or_expire(app, Renewal::WhenDue);
}

error::AppResult<AuthTokens> force_refresh_tokens(shell::App& app) {
  auto tokens = TRY(load_saved_session(app));
  if (is_dev_placeholder(tokens)) return tokens;
  return refresh_tokens_or_expire(app, Renewal::Forced);
}

error::AppResult<AuthTokens> refresh_tokens_or_expire(shell::App& app, Renewal renewal) {
  std::lock_guard renewing(app.state<auth::AccountState>().refresh_lock);
  auto tokens = TRY(load_saved_session(app));
  if (is_dev_placeholder(tokens) || (renewal == Renewal::WhenDue && !is_due(app, tokens))) {
    return tokens;
  }
  const auto rejected = session::holds_access_token(tokens.access_token);
  auto renewed = refresh_tokens(app, std::move(tokens));
  // Only the service's verdict ends the session; a lost answer or an outage leaves it due, and
  // the next caller tries again. Forgetting it under the lock keeps waiters from renewing it.
  if (!renewed && is_session_expired(renewed.error())) {
    invalidate_session_under_refresh_lock(app, rejected);
  }
  return renewed;
}

error::AppResult<AuthTokens> refresh_tokens(shell::App& app, AuthTokens tokens) {
  if (tokens.anonymous) return renew_anonymous_session(app, tokens);
  return renew_account_session(app, std::move(tokens));
}

std::string new_rotation_id() {
  std::string id = crypto::random_uuid_v4() + crypto::random_uuid_v4();
  std::erase(id, '-');
  return id;
}

}  // namespace tarnwick::auth::api
