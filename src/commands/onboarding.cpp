#include "commands/onboarding.h"

#include "auth/api.h"
#include "auth/api/anonymous_sign_in.h"
#include "auth/api/authenticated_request.h"
#include "auth/api/base_address.h"
#include "auth/session.h"
#include "base/log.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "services/device_identity.h"
#include "shell/app.h"

namespace tarnwick::commands::onboarding {

namespace session = tarnwick::auth::session;

namespace {

// An anonymous session is kept unless the caller forces a new one and its token is due anyway.
bool keeps_anonymous_session(shell::App& app, const session::AuthTokens& saved, bool force) {
  return !force || !session::access_token_needs_refresh(saved.access_token, app.clock());
}

error::AppResult<void> link_device(shell::App& app) {
  namespace api = tarnwick::auth::api;
  auto hash = services::device_identity::device_hash(*app.platform().io_registry);
  if (!hash) return std::unexpected(error::AppError::auth(std::move(hash.error())));
  const auto answer = TRY(api::authenticated_json_request<api::LinkResponse>(
      app, api::Method::Post, "/v1/auth/link", nlohmann::json{{"deviceHash", *hash}},
      api::DEVICE_LINK_CONTEXT));
  return api::check_device_link(answer);
}

}  // namespace

void link_device_in_background(shell::App& app) {
  app.runtime().spawn([&app] {
    if (auto linked = link_device(app); !linked) {
      log::warn(LOG_TARGET, "device link after sign-in failed: {}", linked.error().display());
    }
  });
}

error::AppResult<void> ensure_anonymous_session(shell::App& app, bool force) {
  if (session::has_non_anonymous_session(app)) return {};
  // An unreadable saved session is as good as none: the new one replaces it.
  const auto loaded = session::load_tokens(app);
  if (loaded && *loaded && (*loaded)->anonymous && keeps_anonymous_session(app, **loaded, force)) {
    return {};
  }
  auto hash = services::device_identity::device_hash(*app.platform().io_registry);
  if (!hash) return std::unexpected(error::AppError::auth(std::move(hash.error())));
  const auto tokens = TRY(tarnwick::auth::api::anonymous_sign_in(
      *tarnwick::auth::api::shared_client::CLIENT, tarnwick::auth::api::resolve_api_base(), *hash));
  return session::save_tokens(app, tokens);
}

void register_commands(bindings::CommandTable& table) {
  table.add(bindings::command_names::ENSURE_ANONYMOUS_SESSION, bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              const auto force = call.arg<bool>("force");
              if (!force) return std::unexpected(force.error());
              TRY_VOID(error::into_command_result(ensure_anonymous_session(call.app(), *force)));
              return nlohmann::json(nullptr);
            });
}

}  // namespace tarnwick::commands::onboarding
