/*
 * Builds the signed-in or signed-out status shown to pages from the saved session and serialises
 * it to JSON. A read failure is logged, recorded as the account's auth error and reported as
 * signed out. An anonymous session also counts as signed out.
 */
#include "auth/account_state.h"
#include "auth/session.h"
#include "auth/token_claims.h"
#include "base/log.h"
#include "shell/app.h"
#include "text/unicode.h"

namespace tarnwick::auth::session {

namespace {

// The display name, else the trimmed e-mail's part before its first "@".
std::string display_name(const AuthTokens& tokens) {
  if (tokens.user_name) {
    const auto name = text::unicode::trim(*tokens.user_name);
    if (!name.empty()) return std::string(name);
  }
  if (!tokens.user_email) return {};
  const auto email = text::unicode::trim(*tokens.user_email);
  return std::string(email.substr(0, email.find('@')));
}

// The user id is the access token's "sub" claim; a missing or non-string claim gives an empty id.
std::string user_id(const AuthTokens& tokens) {
  const auto sub = token_claims::read_claim(tokens.access_token, "sub");
  return sub && sub->is_string() ? sub->get<std::string>() : std::string();
}

}  // namespace

nlohmann::json to_json(const AuthStatus& status) {
  // Signed-out status carries only its kind. Signed-in status always has every key, with avatarUrl
  // null when absent.
  if (status.kind == AuthStatus::Kind::SignedOut) return {{"kind", "signedOut"}};
  return {
      {"kind", "signedIn"},
      {"userId", status.user_id},
      {"email", status.email},
      {"name", status.name},
      {"username", status.username},
      {"avatarUrl",
       status.avatar_url ? nlohmann::json(*status.avatar_url) : nlohmann::json(nullptr)},
  };
}

AuthStatus auth_status(shell::App& app) {
  auto loaded = load_tokens(app);
  if (!loaded) {
    const auto& message = loaded.error().display();
    log::error(LOG_TARGET, "failed to read saved session: {}", message);
    app.state<auth::AccountState>().set_auth_error("Couldn't read your saved sign-in: " + message);
    return AuthStatus::signed_out();
  }
  if (!*loaded || (*loaded)->anonymous) return AuthStatus::signed_out();
  const auto& tokens = **loaded;
  AuthStatus status;
  status.kind = AuthStatus::Kind::SignedIn;
  status.user_id = user_id(tokens);
  status.email = tokens.user_email.value_or("");
  status.name = display_name(tokens);
  status.username = tokens.username.value_or("");
  status.avatar_url = tokens.avatar_url;
  return status;
}

}  // namespace tarnwick::auth::session
