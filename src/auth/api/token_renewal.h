#pragma once

#include <string>
#include <string_view>

#include "auth/session.h"
#include "base/error.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::auth::api {

// The saved session with a usable access token, for everything that acts for the user. Renewals
// (a refresh-token exchange for an account, a new anonymous sign-in for a device session) run one
// at a time under AppState's FIFO `refresh_lock`, held across the requests and the save; a renewal
// rejected by the service forgets the session. The development placeholder is never renewed.
// A renewal writes only over the session it began with: when a sign-out or a sign-in replaced it
// while the request was out, the renewed tokens are dropped and the renewal fails with
// SESSION_CHANGED_MESSAGE. All functions are thread-safe and block on the keychain and the
// network; call them from tasks.

inline constexpr std::string_view SESSION_CHANGED_MESSAGE =
    "The session changed while it was being renewed. Please try again.";

// The saved session, renewed first when its access token is due. "Not signed in" without one.
error::AppResult<session::AuthTokens> ensure_fresh_tokens(shell::App& app);
// The saved session renewed now, whatever its expiry: after the service answered 401.
error::AppResult<session::AuthTokens> force_refresh_tokens(shell::App& app);

enum class Renewal { WhenDue, Forced };

// Waits for the refresh lock, reads the session again (a renewal may have finished meanwhile) and
// renews it unless it is the placeholder or, `WhenDue`, no longer due. A failure whose message is
// exactly "Session expired. Please sign in again." forgets the session it read (unless a sign-in or
// sign-out replaced it meanwhile) before the lock is released.
error::AppResult<session::AuthTokens> refresh_tokens_or_expire(shell::App& app, Renewal renewal);

// Renews `tokens` and saves the result. For an account the rotation id is saved before the refresh
// request goes out and stays saved until a refresh succeeds, so every retry (even after a restart)
// repeats the same refresh token and rotation id. REQUIRES: the refresh lock is held.
error::AppResult<session::AuthTokens> refresh_tokens(shell::App& app, session::AuthTokens tokens);

// A new rotation id: the hex digits of two random version-4 UUIDs, 64 lower-case characters.
std::string new_rotation_id();

}  // namespace tarnwick::auth::api
