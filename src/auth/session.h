#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "storage/saved_session.h"

namespace tarnwick::runtime {
class Clock;
}
namespace tarnwick::shell {
class App;
}

namespace tarnwick::auth::session {

// The saved session's record and its stored form live with the keychain storage that keeps it.
using storage::saved_session::auth_tokens_from_json;
using storage::saved_session::AuthTokens;
using storage::saved_session::DEV_PLACEHOLDER_TOKEN;
using storage::saved_session::to_json;

// The pages' view of the account: {"kind":"signedOut"} or {"kind":"signedIn", "userId", "email",
// "name", "username", "avatarUrl"}; only "avatarUrl" may be null.
struct AuthStatus {
  enum class Kind { SignedOut, SignedIn };
  Kind kind = Kind::SignedOut;
  // SignedIn only:
  std::string user_id;  // the access token's unverified `sub`; empty when unreadable
  std::string email;
  std::string name;
  std::string username;
  std::optional<std::string> avatar_url;

  static AuthStatus signed_out() { return {}; }
  bool operator==(const AuthStatus&) const = default;
};

nlohmann::json to_json(const AuthStatus& status);

// The session operations. All are thread-safe and may block on the keychain; none talks to the
// network. Sessions are handed out as copies.

// The saved session: the cached copy, else the keychain's (which then fills the cache).
error::AppResult<std::optional<AuthTokens>> load_tokens(shell::App& app);
// Persists `tokens` in the keychain, drops the legacy settings copy and caches the session.
// On failure the keychain holds the previous session again and the cache is untouched.
error::AppResult<void> save_tokens(shell::App& app, const AuthTokens& tokens);
// Deletes the saved session; on failure the cache keeps it, so the user stays signed in.
error::AppResult<void> clear_tokens(shell::App& app);

// Tells whether the session saved now is the one an operation began with.
using SessionTest = std::function<bool(const AuthTokens& saved)>;
// True for the saved session that still holds `access_token`. Only renewals replace the token of a
// session, so any other change of it is a sign-in or a sign-out.
SessionTest holds_access_token(std::string access_token);
// `save_tokens` and `clear_tokens` for work that outlives a sign-in or sign-out: they write only
// while a session is saved and passes `is_expected`, and give whether they wrote. The test and
// the write hold the session's I/O lock together, so no sign-in or sign-out lands in between.
error::AppResult<bool> save_tokens_if(shell::App& app, const SessionTest& is_expected,
                                      const AuthTokens& tokens);
error::AppResult<bool> clear_tokens_if(shell::App& app, const SessionTest& is_expected);

// A session (anonymous ones included) with a non-blank access token exists.
bool has_valid_session(shell::App& app);
// A real account: not anonymous, and an access token that is neither blank nor the sentinel.
bool has_non_anonymous_session(shell::App& app);
// True unless the token's `exp` is a readable integer at least 120 s after `clock`'s time.
bool access_token_needs_refresh(std::string_view access_token, const runtime::Clock& clock);

// Never fails: an unreadable session is logged, stored as the sign-in error and shown as
// signed out.
AuthStatus auth_status(shell::App& app);

// ---- account data scope

// The data root of the signed-in account: accounts/<hash> for a real account, otherwise the
// app data directory itself; empty when that cannot be resolved. Never fails.
std::filesystem::path active_data_root(shell::App& app);

// Puts the history of the account signed in now in place: at once, the one that work of that
// account still holds reused; a history that another program holds is waited for off this thread
// (the user told why), with none in place meanwhile. Work begun under the previous account keeps
// its own. A failure is logged, and dictation stays refused (see `account_scope_ready`) until an
// open succeeds.
void apply_account_scope(shell::App& app);

// After any change of the saved session: forgets what was cached for the old identity and puts
// the new account's history in place (`apply_account_scope`).
void rescope_after_session_change(shell::App& app);

// True when the signed-in account's history is open. After a failed open it tries again first;
// while one waits for a history in use it is false.
bool account_scope_ready(shell::App& app);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::auth::session";

}  // namespace tarnwick::auth::session
