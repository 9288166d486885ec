/*
 * Starts the e-mail link sign-in with PKCE: a fresh verifier and state are stored before the
 * service is asked, so the callback that follows has a pending request to be checked against.
 */
#include "commands/auth/sign_in_link.h"

#include "auth/api.h"
#include "auth/api/base_address.h"
#include "auth/api/pkce.h"
#include "auth/api/sign_in.h"
#include "dictation/app_state.h"
#include "shell/app.h"
#include "storage/auth_tokens.h"

namespace tarnwick::commands::auth {

namespace api = tarnwick::auth::api;

error::AppResult<std::string> request_sign_in_link(shell::App& app, std::string_view email,
                                                   std::string_view name) {
  app.state<dictation::AppState>().clear_auth_error();
  const auto base = api::resolve_api_base();
  // Two separate secrets: the verifier stays local and only its challenge is sent, while the state
  // is sent as is and has to come back in the callback.
  const storage::auth_tokens::PendingDesktopAuth pending{
      .code_verifier = api::pkce::new_secret(),
      .state = api::pkce::new_secret(),
      .created_at = app.clock().unix_seconds(),
  };
  if (auto saved =
          storage::auth_tokens::save_pending_desktop_auth(*app.platform().keychain, pending);
      !saved) {
    return std::unexpected(error::AppError::storage(std::move(saved.error())));
  }
  return api::request_magic_link(*api::shared_client::CLIENT, base, email, name,
                                 api::pkce::code_challenge(pending.code_verifier), pending.state);
}

}  // namespace tarnwick::commands::auth
