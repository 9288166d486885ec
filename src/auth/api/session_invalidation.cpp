#include "auth/api/session_invalidation.h"

#include "auth/api.h"
#include "auth/session.h"
#include "base/event_names.h"
#include "base/log.h"
#include "shell/events.h"

namespace tarnwick::auth::api {

void invalidate_session(shell::App& app) {
  if (auto cleared = session::clear_tokens(app); !cleared) {
    log::warn(LOG_TARGET, "failed to clear invalid session: {}", cleared.error().display());
  }
  session::rescope_after_session_change(app);
  // The session is gone whether or not a page heard of it; a page asks for the status on load.
  (void)events::emit_required(app, event_names::AUTH_UPDATED,
                              session::to_json(session::auth_status(app)));
}

}  // namespace tarnwick::auth::api
