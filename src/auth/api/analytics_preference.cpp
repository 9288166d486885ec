/*
 * Sends the user's analytics choice to the server as a PATCH of /v1/me/analytics with {"enabled":
 * ...}. `sync_analytics_preference` does nothing without a valid session; otherwise it runs the
 * push on the runtime, where a failure is only logged.
 */
#include "auth/api/analytics_preference.h"

#include "auth/api/authenticated_request.h"
#include "auth/session.h"
#include "base/log.h"
#include "shell/app.h"

namespace tarnwick::auth::api {

void sync_analytics_preference(shell::App& app, bool enabled) {
  // The task holds `app` by reference, so the app must outlive it.
  if (!session::has_valid_session(app)) return;
  (void)app.runtime().spawn([&app, enabled] { push_analytics_preference(app, enabled); });
}

void push_analytics_preference(shell::App& app, bool enabled) {
  const auto pushed = authenticated_json_request<nlohmann::json>(
      app, Method::Patch, "/v1/me/analytics", nlohmann::json{{"enabled", enabled}},
      ANALYTICS_CONTEXT);
  if (!pushed) {
    log::warn(LOG_TARGET, "failed to sync analytics preference to server: {}",
              pushed.error().display());
  }
}

}  // namespace tarnwick::auth::api
