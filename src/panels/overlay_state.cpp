#include "panels/overlay_state.h"

#include "shell/app.h"

namespace tarnwick::notch_overlay {

std::optional<NotchPlacementPayload> OverlayState::last_placement() const {
  std::lock_guard lock(mutex_);
  return last_placement_;
}

void OverlayState::store_placement(NotchPlacementPayload payload) {
  std::lock_guard lock(mutex_);
  last_placement_ = std::move(payload);
}

InteractiveSize OverlayState::interactive_size() const {
  std::lock_guard lock(mutex_);
  return interactive_size_;
}

void OverlayState::set_interactive_size(InteractiveSize size) {
  std::lock_guard lock(mutex_);
  interactive_size_ = size;
}

OverlayState& overlay_state_of(shell::App& app) {
  if (!app.try_state<OverlayState>()) app.manage(std::make_shared<OverlayState>());
  return app.state<OverlayState>();
}

}  // namespace tarnwick::notch_overlay
