#pragma once

#include <atomic>
#include <string_view>

namespace tarnwick::notch_overlay {

// Set once the overlay's screen-change observers are registered; they stay for the life of the
// process, so a second registration must not happen.
extern std::atomic<bool> NOTCH_OBSERVER_REGISTERED;

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::notch_overlay";

}  // namespace tarnwick::notch_overlay
