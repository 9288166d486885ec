#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include "panels/notch_placement.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::notch_overlay {

// The size of the notch panel's interactive region as the page asked for it.
struct InteractiveSize {
  bool enabled = false;
  double width = 0;
  double height = 0;
};

// What the overlay keeps between placements, once per app. The mutexes are held only to copy a
// value in or out. Thread-safe.
class OverlayState {
 public:
  std::optional<NotchPlacementPayload> last_placement() const;
  void store_placement(NotchPlacementPayload payload);

  InteractiveSize interactive_size() const;
  void set_interactive_size(InteractiveSize size);

  // The notch panel takes the mouse.
  std::atomic<bool> notch_interactive{false};
  // The floating pill takes the mouse.
  std::atomic<bool> floating_interactive{true};
  // The window's vibrancy layer is removed once per process.
  std::atomic<bool> vibrancy_cleared{false};

 private:
  mutable std::mutex mutex_;
  std::optional<NotchPlacementPayload> last_placement_;
  InteractiveSize interactive_size_;
};

// The app's overlay state, created on first use.
OverlayState& overlay_state_of(shell::App& app);

}  // namespace tarnwick::notch_overlay
