/*
 * Registers the account commands and the helper that announces a changed session. Commands that
 * change the session or the profile answer with the new status through status_outcome, so their
 * page gets the same JSON as GET_AUTH_STATUS. Account deletion answers with its own reply instead.
 * The two sign-in commands, with a token and for development, always refuse in this build.
 */
#include "commands/auth.h"

#include <optional>
#include <string>

#include "base/event_names.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/auth/account_deletion.h"
#include "commands/auth/profile.h"
#include "commands/auth/sign_in_completion.h"
#include "commands/auth/sign_in_link.h"
#include "commands/auth/sign_out.h"
#include "dictation/app_state.h"
#include "shell/app.h"
#include "shell/events.h"

namespace tarnwick::commands::auth {

namespace session = tarnwick::auth::session;

namespace {

// The stored sign-in error, taken out; none when there is none or its lock is unusable.
std::optional<std::string> take_auth_error(dictation::AppState& state) {
  // A lock that fails gives nullopt rather than an error, so the page sees the same null as when
  // nothing is stored.
  auto error = state.auth_error.lock();
  if (!error) return std::nullopt;
  // std::exchange leaves nothing stored, so a stored error is answered by the first take and the
  // next take answers null.
  return std::exchange(**error, std::nullopt);
}

// A command's answer for the account commands that give the new status.
bindings::CommandOutcome status_outcome(error::AppResult<session::AuthStatus> status) {
  // A failed status becomes the command's error unchanged, and a status becomes the JSON that
  // GET_AUTH_STATUS also answers.
  return session::to_json(TRY(std::move(status)));
}

}  // namespace

// Rescopes the app to the changed session before the event, then sends AUTH_UPDATED with the
// status JSON that the commands answer.
void emit_auth_updated(shell::App& app, const session::AuthStatus& status) {
  session::rescope_after_session_change(app);
  events::emit_logged(app, event_names::AUTH_UPDATED, session::to_json(status));
}

void register_commands(bindings::CommandTable& table) {
  table.add(bindings::command_names::GET_AUTH_STATUS, bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              // Sync and with no arguments, it has no error path: the status JSON is always the
              // answer.
              return session::to_json(session::auth_status(call.app()));
            });
  table.add(bindings::command_names::TAKE_AUTH_ERROR, bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              // The state is reached through the app, not call.state, so a missing AppState is not
              // turned into an argument error here.
              const auto error = take_auth_error(call.app().state<dictation::AppState>());
              return error ? nlohmann::json(*error) : nlohmann::json(nullptr);
            });
  table.add(bindings::command_names::SIGN_IN_WITH_TOKEN, bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              // Decoded as the command's contract says, then discarded: manual tokens are for
              // development builds only, and this is not one.
              if (auto access_token = call.arg<std::string>("accessToken"); !access_token) {
                return std::unexpected(access_token.error());
              }
              if (auto refresh_token = call.arg<std::optional<std::string>>("refreshToken");
                  !refresh_token) {
                return std::unexpected(refresh_token.error());
              }
              // Both tokens are still decoded, so a malformed call gets its decoding error first,
              // and a well-formed one always gets this auth error.
              return std::unexpected(error::AppError::auth(
                  "Manual token sign-in is available only in development builds."));
            });
  table.add(bindings::command_names::DEV_SIGN_IN_CMD, bindings::Execution::Async,
            [](bindings::Call&) -> bindings::CommandOutcome {
              // Development sign-in is switched off when the app is built; its arguments are not
              // even read, so nothing a page sends can reach a development endpoint.
              return std::unexpected(
                  error::AppError::auth("Development sign-in is unavailable in this build."));
            });
  table.add(bindings::command_names::REQUEST_SIGN_IN_LINK, bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              // email is decoded before name, so a call missing both reports email, and the result
              // of the link request is the answer.
              const auto email = TRY(call.arg<std::string>("email"));
              const auto name = TRY(call.arg<std::string>("name"));
              return TRY(request_sign_in_link(call.app(), email, name));
            });
  table.add(bindings::command_names::SIGN_IN_COMPLETE, bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              // callbackUrl is passed whole to sign_in_complete, whose status is answered to the
              // page.
              const auto url = TRY(call.arg<std::string>("callbackUrl"));
              return status_outcome(sign_in_complete(call.app(), url));
            });
  table.add(bindings::command_names::SIGN_OUT, bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              return status_outcome(sign_out(call.app()));
            });
  table.add(bindings::command_names::DELETE_ACCOUNT, bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto confirmation = TRY(call.arg<std::string>("confirmEmail"));
              // The typed confirmation goes to delete_account as given, and its reply, not a
              // status, is the answer.
              const auto reply = TRY(delete_account(call.app(), confirmation));
              return tarnwick::auth::api::to_json(reply);
            });
  table.add(bindings::command_names::UPDATE_PROFILE_NAME, bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto name = TRY(call.arg<std::string>("name"));
              return status_outcome(update_profile_name(call.app(), name));
            });
  table.add(bindings::command_names::UPDATE_USERNAME, bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto username = TRY(call.arg<std::string>("username"));
              return status_outcome(update_username(call.app(), username));
            });
  table.add(bindings::command_names::UPLOAD_AVATAR, bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              // The image stays the page's base64 text here and goes to upload_avatar undecoded,
              // with its content type.
              const auto data = TRY(call.arg<std::string>("dataBase64"));
              const auto content_type = TRY(call.arg<std::string>("contentType"));
              return status_outcome(upload_avatar(call.app(), data, content_type));
            });
  table.add(bindings::command_names::REMOVE_AVATAR, bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              // Like sign_out, it takes no arguments and answers with the new status.
              return status_outcome(remove_avatar(call.app()));
            });
}

}  // namespace tarnwick::commands::auth
