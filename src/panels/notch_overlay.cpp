/*
 * Defines the process-wide flag recording that screen observers are registered.
 */
#include "panels/notch_overlay.h"

namespace tarnwick::notch_overlay {

std::atomic<bool> NOTCH_OBSERVER_REGISTERED{false};

}  // namespace tarnwick::notch_overlay
