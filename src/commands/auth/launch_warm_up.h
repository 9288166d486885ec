#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::auth {

// At launch, renews the saved session when its access token is due and announces the status
// ("auth:updated"); a failure is only logged. Nothing to do without a session. Blocks on the
// keychain and the network; the deferred start-up spawns it as a task of its own.
void warm_session_on_launch(shell::App& app);

}  // namespace tarnwick::commands::auth
