#pragma once

#include <atomic>

namespace tarnwick::shell {
class App;
}

namespace tarnwick {

// Asks for an orderly quit from any thread: the exit clean-up runs once on the main thread and
// the process leaves with code 0.
void request_quit(shell::App& app);

// The exit clean-up; runs at most once per process, on the main thread.
void cleanup_before_exit(shell::App& app);

// Set the first time the exit clean-up starts; never reset in production, so the clean-up runs
// once per process whichever way the quit came (tray, `quit_app`, SIGTERM, an exit request).
extern std::atomic<bool> CLEANUP_DONE;

// Lets the clean-up run again, as in a fresh process. For tests.
void reset_cleanup_done_for_testing();

}  // namespace tarnwick
