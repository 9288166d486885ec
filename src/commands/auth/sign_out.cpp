#include "commands/auth/sign_out.h"

#include <mutex>

#include "auth/account_state.h"
#include "auth/api.h"
#include "auth/api/base_address.h"
#include "auth/api/revocation.h"
#include "base/log.h"
#include "base/try.h"
#include "commands/auth.h"
#include "shell/app.h"
#include "storage/auth_tokens.h"

namespace tarnwick::commands::auth {

namespace {

namespace api = tarnwick::auth::api;
namespace session = tarnwick::auth::session;
namespace store = storage::auth_tokens;

error::AppResult<void> revoke(std::string_view refresh_token) {
  return api::revoke_desktop_session(*api::shared_client::CLIENT, api::resolve_api_base(),
                                     refresh_token);
}

// The refresh token of the saved session; none for anonymous sessions or when it cannot be read.
std::optional<std::string> saved_refresh_token(shell::App& app) {
  auto loaded = session::load_tokens(app);
  if (!loaded || !*loaded) return std::nullopt;
  return (*loaded)->refresh_token;
}

// A renewal exchanges the refresh token and saves the new one under the refresh lock: read outside
// it, the token revoked could be the one just exchanged, and the new one, cleared unrevoked,
// would stay valid at the service. A renewal waiting behind the sign-out finds no session.
error::AppResult<void> revoke_and_clear_session(shell::App& app) {
  auto& keychain = *app.platform().keychain;
  std::lock_guard no_renewal(app.state<tarnwick::auth::AccountState>().refresh_lock);
  if (const auto refresh_token = saved_refresh_token(app)) {
    if (auto revoked = revoke(*refresh_token); revoked) {
      // Whatever was still queued belonged to an older session of this device; not worth sending.
      (void)store::clear_keychain(keychain, store::REVOCATION_ITEM);
    } else {
      log::warn(LOG_TARGET, "server-side sign-out failed; clearing local session: {}",
                revoked.error().display());
      if (auto queued = store::save_pending_desktop_revocation(keychain, *refresh_token); !queued) {
        log::warn(LOG_TARGET, "failed to queue server-side sign-out retry: {}", queued.error());
      }
    }
  }
  return session::clear_tokens(app);
}

}  // namespace

error::AppResult<session::AuthStatus> sign_out(shell::App& app) {
  TRY_VOID(revoke_and_clear_session(app));
  (void)store::clear_keychain(*app.platform().keychain, store::PENDING_ITEM);
  auto status = session::auth_status(app);
  emit_auth_updated(app, status);
  return status;
}

void retry_pending_revocation(shell::App& app) {
  auto& keychain = *app.platform().keychain;
  const auto queued = store::load_keychain(keychain, store::REVOCATION_ITEM);
  if (!queued || !*queued || !(*queued)->is_string()) return;
  if (auto revoked = revoke((*queued)->get<std::string>()); !revoked) {
    log::warn(LOG_TARGET, "pending server-side sign-out still unavailable: {}",
              revoked.error().display());
    return;
  }
  if (auto cleared = store::clear_keychain(keychain, store::REVOCATION_ITEM); !cleared) {
    log::warn(LOG_TARGET, "failed to clear completed sign-out retry: {}", cleared.error());
  }
}

}  // namespace tarnwick::commands::auth
