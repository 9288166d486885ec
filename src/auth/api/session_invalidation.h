#pragma once

#include "auth/session.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::auth::api {

// Forgets a session that the service rejected: deletes the saved tokens (a failure is only
// logged), moves the account data to the signed-out root (now, or when the last DictationScope
// ends) and broadcasts "auth:updated" with the new status. `rejected` names the session the
// service turned down: a sign-out or another sign-in that replaced it while the answer was on its
// way leaves the session saved now untouched, and nothing is announced. Never fails. Any thread;
// waits for a renewal in flight (the refresh lock), blocks on the keychain and, outside a
// dictation, on re-opening the history database.
void invalidate_session(shell::App& app, const session::SessionTest& rejected);

// `invalidate_session` for the renewal itself. REQUIRES: the refresh lock is held.
void invalidate_session_under_refresh_lock(shell::App& app, const session::SessionTest& rejected);

}  // namespace tarnwick::auth::api
