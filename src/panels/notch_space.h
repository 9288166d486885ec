#pragma once

#include <cstdint>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::notch_overlay::notch_space {

// Adds the window to a private window-server space above the menu bar, so that the overlay merges
// with the notch. The space is made on first use; without the window server's private functions
// the overlay still shows, only below the menu bar, and every call warns. Window numbers ≤ 0 are
// ignored. Any thread.
void add_window(shell::App& app, int64_t window_number);

}  // namespace tarnwick::notch_overlay::notch_space
