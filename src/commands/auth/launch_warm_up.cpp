/*
 * Warms the session up at launch: only a valid saved session is renewed, and the status is
 * announced only after a successful renewal, so a failed one leaves listeners untouched.
 */
#include "commands/auth/launch_warm_up.h"

#include "auth/api/token_renewal.h"
#include "auth/session.h"
#include "base/log.h"
#include "commands/auth.h"

namespace tarnwick::commands::auth {

void warm_session_on_launch(shell::App& app) {
  namespace session = tarnwick::auth::session;
  if (!session::has_valid_session(app)) return;
  if (auto fresh = tarnwick::auth::api::ensure_fresh_tokens(app); !fresh) {
    log::warn(LOG_TARGET, "launch token warm-up failed: {}", fresh.error().display());
    return;
  }
  emit_auth_updated(app, session::auth_status(app));
}

}  // namespace tarnwick::commands::auth
