/*
 * Implements account deletion: the service is asked first, and only a reply with "ok" true clears
 * the local session, schedules the account folder's removal and announces the signed-out status.
 */
#include "commands/auth/account_deletion.h"

#include "auth/api/authenticated_request.h"
#include "auth/session.h"
#include "base/try.h"
#include "commands/auth.h"
#include "shell/app.h"
#include "storage/account_folders.h"
#include "storage/account_scope.h"

namespace tarnwick::commands::auth {

namespace api = tarnwick::auth::api;
namespace session = tarnwick::auth::session;

error::AppResult<api::DeleteAccountResponse> delete_account(shell::App& app,
                                                            std::string_view confirm_email) {
  auto reply = TRY(api::authenticated_json_request<api::DeleteAccountResponse>(
      app, api::Method::Delete, "/v1/me", nlohmann::json{{"confirmEmail", confirm_email}},
      api::DELETE_ACCOUNT_CONTEXT));
  if (!reply.ok) return reply;

  // Without the app data directory there is no safe place to remove anything from.
  const auto data_dir = app.app_data_dir();
  // The session is loaded before it is cleared because the folder to remove is derived from it; a
  // failed load returns its error even though the service already confirmed the deletion.
  const auto deleted_session = TRY(session::load_tokens(app));
  const auto folder = data_dir
                          ? storage::account_scope::real_account_subtree(*data_dir, deleted_session)
                          : std::nullopt;
  TRY_VOID(session::clear_tokens(app));
  if (folder) storage::account_folders::remove_once_released(app, *folder);
  emit_auth_updated(app, session::auth_status(app));
  return reply;
}

}  // namespace tarnwick::commands::auth
