#pragma once

#include <atomic>

namespace tarnwick {

// Set the first time the exit clean-up starts; never reset in production, so the clean-up runs
// once per process whichever way the quit came (tray, `quit_app`, SIGTERM, an exit request).
extern std::atomic<bool> CLEANUP_DONE;

// Lets the clean-up run again, as in a fresh process. For tests.
void reset_cleanup_done_for_testing();

}  // namespace tarnwick
