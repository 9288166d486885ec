#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick {

// The watcher task: installs the SIGTERM handler, waits on the async runtime for the first
// SIGTERM, logs "SIGTERM received, shutting down" and asks for an orderly quit. Ends without a
// signal when the app shuts down. Later SIGTERMs are taken by the handler and ignored.
// Call once per process.
void install_sigterm_handler(shell::App& app);

}  // namespace tarnwick
