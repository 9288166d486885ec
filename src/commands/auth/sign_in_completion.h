#pragma once

#include <cstdint>
#include <string_view>

#include "auth/session.h"
#include "base/error.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::auth {

// How long a pending sign-in request stays good, in seconds after it was made.
inline constexpr int64_t SIGN_IN_REQUEST_LIFETIME_SECONDS = 900;

inline constexpr std::string_view SIGN_IN_REQUEST_REFUSED_MESSAGE =
    "Sign-in request expired or did not match this app. Request a new link.";

// Finishes the e-mail link sign-in with the callback address that came back (the `tarnwick:` deep
// link or the `sign_in_complete` command): checks it against the pending request in the keychain
// (at most 900 s old by the app's clock, the state equal in constant time; otherwise the request
// is deleted), exchanges the code and the code verifier for a session, saves it, deletes the
// pending request, clears the stored sign-in error, links the device in the background and
// announces the new status, which it gives. Failure texts are for the page as they are; the
// service's `error` text is passed on verbatim, never interpreted. Blocks on the keychain and the
// network; run from tasks. Two overlapping calls for one callback are not serialised.
error::AppResult<tarnwick::auth::session::AuthStatus> sign_in_complete(
    shell::App& app, std::string_view callback_url);

}  // namespace tarnwick::commands::auth
