#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick::auth::api {

// Forgets a session that the service rejected: deletes the saved tokens (a failure is only
// logged), moves the account data to the signed-out root (now, or when the last DictationScope
// ends) and broadcasts "auth:updated" with the new status. Never fails. Any thread; blocks on the
// keychain and, outside a dictation, on re-opening the history database.
void invalidate_session(shell::App& app);

}  // namespace tarnwick::auth::api
