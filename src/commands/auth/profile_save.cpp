#include "commands/auth/profile_save.h"

#include <mutex>

#include "auth/token_claims.h"
#include "base/try.h"
#include "dictation/app_state.h"
#include "shell/app.h"

namespace tarnwick::commands::auth {

namespace session = tarnwick::auth::session;

SessionOwner owner_of(const session::AuthTokens& tokens) {
  const auto sub = tarnwick::auth::token_claims::read_claim(tokens.access_token, "sub");
  if (sub && sub->is_string() && !sub->get<std::string>().empty()) {
    return {"user:" + sub->get<std::string>()};
  }
  return {"email:" + tokens.user_email.value_or("")};
}

std::optional<SessionOwner> owner_of_saved_session(shell::App& app) {
  const auto saved = session::load_tokens(app);
  if (!saved || !*saved) return std::nullopt;
  return owner_of(**saved);
}

error::AppResult<void> save_confirmed_change(
    shell::App& app, const std::optional<SessionOwner>& made_for,
    const std::function<void(session::AuthTokens&)>& change) {
  std::lock_guard serialised(app.state<dictation::AppState>().refresh_lock);
  auto saved = TRY(session::load_tokens(app));
  // Signed out, or signed in as someone else, while the request ran: the reply is not theirs.
  if (!saved || !made_for || owner_of(*saved) != *made_for) return {};
  // Only renewals replace a session's access token, and they wait for this lock: a session that no
  // longer holds the one read was signed out or replaced by a sign-in since, and saving the copy
  // read would undo that.
  auto changed = *saved;
  change(changed);
  TRY_VOID(session::save_tokens_if(app, session::holds_access_token(saved->access_token), changed));
  return {};
}

}  // namespace tarnwick::commands::auth
