#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick {

// SIGTERM is taken from a descriptor by a watcher instead of interrupting whatever thread it
// lands on; for that it must be blocked in every thread.
// REQUIRES: called on the main thread before any other thread starts (threads inherit the mask).
void block_sigterm();

// The watcher task: waits on the async runtime for the first SIGTERM, logs "SIGTERM received,
// shutting down" and asks for an orderly quit. Ends without a signal when the app shuts down.
// A SIGTERM that arrived before the watcher started is still taken.
void install_sigterm_handler(shell::App& app);

}  // namespace tarnwick
