#include "commands/auth.h"

#include <optional>
#include <string>

#include "bindings/dispatcher.h"
#include "commands/auth/account_deletion.h"
#include "commands/auth/profile.h"
#include "commands/auth/sign_in_completion.h"
#include "commands/auth/sign_in_link.h"
#include "commands/auth/sign_out.h"
#include "events.h"
#include "shell/app.h"
#include "state.h"
#include "try.h"

namespace tarnwick::commands::auth {

namespace session = tarnwick::auth::session;

namespace {

// The stored sign-in error, taken out; none when there is none or its lock is unusable.
std::optional<std::string> take_auth_error(state::AppState& state) {
  auto error = state.auth_error.lock();
  if (!error) return std::nullopt;
  return std::exchange(**error, std::nullopt);
}

// A command's answer for the account commands that give the new status.
bindings::CommandOutcome status_outcome(error::AppResult<session::AuthStatus> status) {
  return session::to_json(TRY(error::into_command_result(std::move(status))));
}

}  // namespace

void emit_auth_updated(shell::App& app, const session::AuthStatus& status) {
  session::rescope_after_session_change(app);
  events::emit_logged(app, "auth:updated", session::to_json(status));
}

void register_commands(bindings::CommandTable& table) {
  table.add("get_auth_status", bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              return session::to_json(session::auth_status(call.app()));
            });
  table.add("take_auth_error", bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto error = take_auth_error(call.app().state<state::AppState>());
              return error ? nlohmann::json(*error) : nlohmann::json(nullptr);
            });
  table.add("sign_in_with_token", bindings::Execution::Sync,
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
              return std::unexpected(
                  std::string("Manual token sign-in is available only in development builds."));
            });
  table.add(
      "dev_sign_in_cmd", bindings::Execution::Async,
      [](bindings::Call&) -> bindings::CommandOutcome {
        // Development sign-in is switched off when the app is built; its arguments are not
        // even read, so nothing a page sends can reach a development endpoint.
        return std::unexpected(std::string("Development sign-in is unavailable in this build."));
      });
  table.add("request_sign_in_link", bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto email = TRY(call.arg<std::string>("email"));
              const auto name = TRY(call.arg<std::string>("name"));
              return TRY(error::into_command_result(request_sign_in_link(call.app(), email, name)));
            });
  table.add("sign_in_complete", bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto url = TRY(call.arg<std::string>("callbackUrl"));
              return status_outcome(sign_in_complete(call.app(), url));
            });
  table.add("sign_out", bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              return status_outcome(sign_out(call.app()));
            });
  table.add("delete_account", bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto confirmation = TRY(call.arg<std::string>("confirmEmail"));
              const auto reply =
                  TRY(error::into_command_result(delete_account(call.app(), confirmation)));
              return tarnwick::auth::api::to_json(reply);
            });
  table.add("update_profile_name", bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto name = TRY(call.arg<std::string>("name"));
              return status_outcome(update_profile_name(call.app(), name));
            });
  table.add("update_username", bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto username = TRY(call.arg<std::string>("username"));
              return status_outcome(update_username(call.app(), username));
            });
  table.add("upload_avatar", bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto data = TRY(call.arg<std::string>("dataBase64"));
              const auto content_type = TRY(call.arg<std::string>("contentType"));
              return status_outcome(upload_avatar(call.app(), data, content_type));
            });
  table.add("remove_avatar", bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              return status_outcome(remove_avatar(call.app()));
            });
}

}  // namespace tarnwick::commands::auth
