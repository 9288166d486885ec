#pragma once

#include "auth/session.h"
#include "base/error.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::auth {

// Ends the saved session. A session with a refresh token is first revoked at the service (one
// attempt, awaited); when that fails the token is queued in "desktop-auth-revocation" for
// `retry_pending_revocation` and the sign-out goes on. Then the local session is cleared (its
// failure is the only error), the pending sign-in request deleted and the signed-out status
// announced and given. The session is read, revoked and cleared under the refresh lock, so a
// renewal in flight finishes first and its new refresh token is the one revoked. Blocks on the
// keychain, the network and a renewal in flight; run from tasks.
error::AppResult<tarnwick::auth::session::AuthStatus> sign_out(shell::App& app);

// Sends the revocation queued by a failed sign-out again, once, and deletes the queued token only
// after the service took it; a failure keeps it for the next start and logs a warning. Nothing to
// do without a queued token. Never fails. Blocks on the keychain and the network; the deferred
// start-up awaits it on its task.
void retry_pending_revocation(shell::App& app);

}  // namespace tarnwick::commands::auth
