#include "commands/auth/sign_in_completion.h"

#include <openssl/crypto.h>

#include "auth/api.h"
#include "auth/api/answers.h"
#include "auth/api/base_address.h"
#include "auth/api/callback_url.h"
#include "auth/api/revocation.h"
#include "auth/api/sign_in.h"
#include "base/log.h"
#include "base/try.h"
#include "commands/auth.h"
#include "commands/onboarding.h"
#include "dictation/app_state.h"
#include "shell/app.h"
#include "storage/auth_tokens.h"

namespace tarnwick::commands::auth {

namespace {

namespace api = tarnwick::auth::api;
namespace session = tarnwick::auth::session;
namespace store = storage::auth_tokens;
using error::AppError;

// A clock set back gives a negative age, which still counts as fresh.
bool is_fresh(const store::PendingDesktopAuth& pending, int64_t now) {
  return now - pending.created_at <= SIGN_IN_REQUEST_LIFETIME_SECONDS;
}

// Equal length and equal bytes, the bytes compared without stopping at the first difference.
bool same_state(std::string_view received, std::string_view saved) {
  return received.size() == saved.size() &&
         CRYPTO_memcmp(received.data(), saved.data(), saved.size()) == 0;
}

error::AppResult<store::PendingDesktopAuth> load_pending(platform::Keychain& keychain) {
  auto pending = store::load_pending_desktop_auth(keychain);
  if (!pending) return std::unexpected(AppError::storage(std::move(pending.error())));
  if (!*pending) {
    return std::unexpected(AppError::auth("Sign-in request not found. Request a new link."));
  }
  return std::move(**pending);
}

}  // namespace

error::AppResult<session::AuthStatus> sign_in_complete(shell::App& app,
                                                       std::string_view callback_url) {
  auto& keychain = *app.platform().keychain;
  const auto pending = TRY(load_pending(keychain));
  auto callback = api::parse_callback_url(callback_url);
  if (!callback) return std::unexpected(AppError::auth(std::move(callback.error())));

  if (!is_fresh(pending, app.clock().unix_seconds()) ||
      !same_state(callback->state, pending.state)) {
    // A stale or foreign request can never complete; the next link needs a new one anyway.
    (void)store::clear_keychain(keychain, store::PENDING_ITEM);
    return std::unexpected(AppError::auth(std::string(SIGN_IN_REQUEST_REFUSED_MESSAGE)));
  }

  const auto base = api::resolve_api_base();
  const api::ApiClient& client = *api::shared_client::CLIENT;
  const auto answer =
      TRY(api::exchange_sign_in_code(client, base, callback->code, pending.code_verifier));
  if (auto saved = session::save_tokens(app, api::session_from(answer)); !saved) {
    // Nothing will ever use the session just issued; it must not stay valid at the service.
    (void)api::revoke_desktop_session(client, base, answer.refresh_token);
    return std::unexpected(std::move(saved.error()));
  }

  if (auto cleared = store::clear_keychain(keychain, store::PENDING_ITEM); !cleared) {
    log::warn(LOG_TARGET, "failed to clear completed sign-in request: {}", cleared.error());
  }
  app.state<dictation::AppState>().clear_auth_error();
  onboarding::link_device_in_background(app);
  auto status = session::auth_status(app);
  emit_auth_updated(app, status);
  return status;
}

}  // namespace tarnwick::commands::auth
