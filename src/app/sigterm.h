#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick {

// Installs the SIGTERM handler at once, then spawns the watcher task: it waits on the async
// runtime for the first SIGTERM, logs "SIGTERM received, shutting down" and asks for an orderly
// quit, or ends without a signal when the app shuts down. Later SIGTERMs are taken by the handler
// and ignored. Call once per process, from the setup step.
void install_sigterm_handler(shell::App& app);

}  // namespace tarnwick
