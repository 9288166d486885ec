#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick::auth::api {

// Tells the account service about a changed analytics choice (true: analytics enabled). Returns at
// once: with a saved session it starts `push_analytics_preference` on the async runtime and does
// not wait for it; without one it does nothing (the choice stays local). Never reports a failure.
// Thread-safe. The settings save calls it only when the choice changed.
void sync_analytics_preference(shell::App& app, bool enabled);

// The background task: PATCH "/v1/me/analytics" {"enabled": ...} as an authenticated request, sent
// once; a failure is logged as a warning and nothing is retried. Blocks until the answer.
void push_analytics_preference(shell::App& app, bool enabled);

}  // namespace tarnwick::auth::api
