#pragma once

#include <functional>
#include <optional>
#include <string>

#include "auth/session.h"
#include "base/error.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::auth {

// Whose session a profile request went out for: the account's user id (the access token's `sub`),
// or its e-mail when the token carries none. Token renewals keep it; another sign-in changes it.
struct SessionOwner {
  std::string key;

  bool operator==(const SessionOwner&) const = default;
};

SessionOwner owner_of(const tarnwick::auth::session::AuthTokens& tokens);
// The owner of the saved session; none without one or when it cannot be read.
std::optional<SessionOwner> owner_of_saved_session(shell::App& app);

// Mirrors a change the service confirmed into the saved session: loads it, applies `change` and
// saves it, but only when it still belongs to `made_for` and is still the session loaded when
// the save lands (a sign-out or sign-in in between is never undone); without a session, or with
// another account's, nothing is saved and that is no failure. Runs under the session's refresh
// lock, so overlapping profile saves follow one another (each keeps the others' fields) and a token
// renewal's rotated tokens are never written over by an older copy. Fails with the load's or the
// save's error. Blocks on the keychain, and on a renewal in flight.
error::AppResult<void> save_confirmed_change(
    shell::App& app, const std::optional<SessionOwner>& made_for,
    const std::function<void(tarnwick::auth::session::AuthTokens&)>& change);

}  // namespace tarnwick::commands::auth
