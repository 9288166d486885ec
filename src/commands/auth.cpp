#include "commands/auth.h"

#include <optional>
#include <string>

#include "bindings/dispatcher.h"
#include "events.h"
#include "shell/app.h"
#include "state.h"

namespace tarnwick::commands::auth {

namespace session = tarnwick::auth::session;

namespace {

// The stored sign-in error, taken out; none when there is none or its lock is unusable.
std::optional<std::string> take_auth_error(state::AppState& state) {
  auto error = state.auth_error.lock();
  if (!error) return std::nullopt;
  return std::exchange(**error, std::nullopt);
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
}

}  // namespace tarnwick::commands::auth
