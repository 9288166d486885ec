#include "auth/api/session_invalidation.h"

#include <mutex>

#include "auth/api.h"
#include "auth/session.h"
#include "base/event_names.h"
#include "base/log.h"
#include "shell/events.h"
#include "shell/app.h"
#include "auth/account_state.h"

namespace tarnwick::auth::api {

void invalidate_session(shell::App& app, const session::SessionTest& rejected) {
  // A renewal in flight finishes first: the session it saves is a newer one than was rejected.
  std::lock_guard renewals(app.state<auth::AccountState>().refresh_lock);
  invalidate_session_under_refresh_lock(app, rejected);
}

void invalidate_session_under_refresh_lock(shell::App& app, const session::SessionTest& rejected) {
  if (auto cleared = session::clear_tokens_if(app, rejected); !cleared) {
    log::warn(LOG_TARGET, "failed to clear invalid session: {}", cleared.error().display());
  } else if (!*cleared) {
    log::info(LOG_TARGET, "the rejected session was already replaced; the saved one stays");
    return;
  }
  session::rescope_after_session_change(app);
  // The session is gone whether or not a page heard of it; a page asks for the status on load.
  (void)events::emit_required(app, event_names::AUTH_UPDATED,
                              session::to_json(session::auth_status(app)));
}

}  // namespace tarnwick::auth::api
