/*
 * Keeps the saved session in the keychain with an in-memory cache in AccountState. Reads first try
 * the cache without locking. Every keychain read, write or clear here runs under `session_io`
 * through the *_while_locked helpers, so save_tokens_if and clear_tokens_if can test the current
 * session and act on it without another writer slipping in between. A successful write or clear
 * updates the cache last, once the keychain and the legacy store agree.
 */
#include "auth/session.h"

#include <fmt/format.h>

#include "auth/account_state.h"
#include "auth/token_claims.h"
#include "base/log.h"
#include "base/try.h"
#include "runtime/clock.h"
#include "shell/app.h"
#include "storage/auth_tokens.h"
#include "text/unicode.h"

namespace tarnwick::auth::session {

namespace {

// A token is due for renewal this long before it expires.
constexpr int64_t REFRESH_MARGIN_SECONDS = 120;

bool is_blank(std::string_view text) { return text::unicode::trim(text).empty(); }

// The cached session, unless the cache is empty, holds a blank token or cannot be used.
std::optional<AuthTokens> usable_cached_session(auth::AccountState& state) {
  auto cache = state.auth_tokens.lock();
  if (!cache || !**cache || is_blank((**cache)->access_token)) return std::nullopt;
  return **cache;
}

void set_cached_session(auth::AccountState& state, std::optional<AuthTokens> tokens) {
  if (auto cache = state.auth_tokens.lock()) **cache = std::move(tokens);
}

// The rest of this namespace REQUIRES AppState's `session_io` to be held.

error::AppResult<std::optional<AuthTokens>> load_while_locked(shell::App& app) {
  auto& state = app.state<auth::AccountState>();
  if (auto cached = usable_cached_session(state)) return cached;
  auto loaded = storage::auth_tokens::load_persisted_tokens(app);
  if (!loaded) return std::unexpected(error::AppError::storage(std::move(loaded.error())));
  // An empty result is cached too, but usable_cached_session ignores it, so a signed-out app reads
  // storage on every load.
  set_cached_session(state, *loaded);
  return std::move(*loaded);
}

error::AppResult<void> save_while_locked(shell::App& app, const AuthTokens& tokens) {
  // A blank token is rejected before anything is written, so storage never holds a session the
  // cache would treat as absent.
  if (is_blank(tokens.access_token)) {
    return std::unexpected(error::AppError::invalid("Access token must not be empty."));
  }
  namespace store = storage::auth_tokens;
  auto& keychain = *app.platform().keychain;
  // A failed save puts the previous session back, so the keychain keeps matching the cache and
  // the user stays signed in as before. A previous item that cannot even be read cannot be put
  // back; the rollback then deletes it.
  const auto previous =
      store::snapshot_keychain(keychain, store::SESSION_ITEM).value_or(std::nullopt);
  if (auto saved = store::save_keychain(keychain, store::SESSION_ITEM, to_json(tokens)); !saved) {
    (void)store::restore_keychain(keychain, store::SESSION_ITEM, previous);
    return std::unexpected(error::AppError::storage(std::move(saved.error())));
  }
  // The keychain already holds the new session here. If the legacy store cannot be cleared, the
  // keychain is rolled back too and the cache keeps the previous session.
  if (auto cleared = store::clear_store(app); !cleared) {
    if (auto restored = store::restore_keychain(keychain, store::SESSION_ITEM, previous);
        !restored) {
      return std::unexpected(error::AppError::storage(fmt::format(
          "Failed to remove legacy credentials ({}); Keychain rollback also failed ({})",
          cleared.error(), restored.error())));
    }
    return std::unexpected(error::AppError::storage(std::move(cleared.error())));
  }
  set_cached_session(app.state<auth::AccountState>(), tokens);
  return {};
}

error::AppResult<void> clear_while_locked(shell::App& app) {
  namespace store = storage::auth_tokens;
  // Both removals run before either error is reported. A keychain error is reported ahead of a
  // store error, and the cache keeps its session after either one.
  auto removed = store::clear_keychain(*app.platform().keychain, store::SESSION_ITEM);
  auto cleared = store::clear_store(app);
  if (!removed) return std::unexpected(error::AppError::storage(std::move(removed.error())));
  if (!cleared) return std::unexpected(error::AppError::storage(std::move(cleared.error())));
  set_cached_session(app.state<auth::AccountState>(), std::nullopt);
  return {};
}

}  // namespace

error::AppResult<std::optional<AuthTokens>> load_tokens(shell::App& app) {
  auto& state = app.state<auth::AccountState>();
  if (auto cached = usable_cached_session(state)) return cached;
  std::lock_guard io(state.session_io);
  // Another caller may have filled the cache while this one waited.
  return load_while_locked(app);
}

error::AppResult<void> save_tokens(shell::App& app, const AuthTokens& tokens) {
  std::lock_guard io(app.state<auth::AccountState>().session_io);
  return save_while_locked(app, tokens);
}

error::AppResult<void> clear_tokens(shell::App& app) {
  std::lock_guard io(app.state<auth::AccountState>().session_io);
  return clear_while_locked(app);
}

// Compares only the access token, which is moved into the closure. A session renewed since then
// carries a new access token, so the test fails against it.
SessionTest holds_access_token(std::string access_token) {
  return [token = std::move(access_token)](const AuthTokens& saved) {
    return saved.access_token == token;
  };
}

error::AppResult<bool> save_tokens_if(shell::App& app, const SessionTest& is_expected,
                                      const AuthTokens& tokens) {
  std::lock_guard io(app.state<auth::AccountState>().session_io);
  const auto current = TRY(load_while_locked(app));
  // No saved session, or one the test rejects, returns false without writing; errors from reading
  // or saving propagate instead.
  if (!current || !is_expected(*current)) return false;
  TRY_VOID(save_while_locked(app, tokens));
  return true;
}

error::AppResult<bool> clear_tokens_if(shell::App& app, const SessionTest& is_expected) {
  std::lock_guard io(app.state<auth::AccountState>().session_io);
  const auto current = TRY(load_while_locked(app));
  if (!current || !is_expected(*current)) return false;
  TRY_VOID(clear_while_locked(app));
  return true;
}

bool has_valid_session(shell::App& app) {
  auto loaded = load_tokens(app);
  if (!loaded) {
    log::error(LOG_TARGET, "failed to read saved session for validity check: {}",
               loaded.error().display());
    return false;
  }
  return *loaded && !is_blank((*loaded)->access_token);
}

bool has_non_anonymous_session(shell::App& app) {
  auto loaded = load_tokens(app);
  // Unlike has_valid_session, a read failure here is silent and simply gives false; the
  // development placeholder also does not count.
  if (!loaded || !*loaded) return false;
  const auto& tokens = **loaded;
  return !tokens.anonymous && !is_blank(tokens.access_token) &&
         tokens.access_token != DEV_PLACEHOLDER_TOKEN;
}

bool access_token_needs_refresh(std::string_view access_token, const runtime::Clock& clock) {
  const auto exp = token_claims::read_claim(access_token, "exp");
  // Fractions, exponents, texts and integers beyond i64 are all unreadable expiries.
  if (!exp || !exp->is_number_integer()) return true;
  // An unsigned claim above INT64_MAX would not fit the signed read below, so it counts as due.
  if (exp->is_number_unsigned() && exp->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    return true;
  }
  const auto expiry = exp->get<int64_t>();
  const auto now = clock.unix_seconds();
  // With the 120-second margin, an expiry 100 seconds away is due (100 < 120) and one 300 seconds
  // away is not; a past expiry is due at once.
  return expiry < now || expiry - now < REFRESH_MARGIN_SECONDS;
}

}  // namespace tarnwick::auth::session
