#include "support/stepping_clock.h"

namespace tarnwick::testing {

runtime::Clock::Instant SteppingClock::now() const {
  std::lock_guard lock(mutex_);
  return Instant(elapsed_);
}

std::chrono::system_clock::time_point SteppingClock::utc_now() const {
  std::lock_guard lock(mutex_);
  return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)) +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed_);
}

bool SteppingClock::sleep_for(Duration duration, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  advance(duration);
  return true;
}

void SteppingClock::advance(Duration duration) {
  std::lock_guard lock(mutex_);
  elapsed_ += duration;
}

}  // namespace tarnwick::testing
