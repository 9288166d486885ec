#pragma once

#include <mutex>

#include "runtime/clock.h"

namespace tarnwick::testing {

// A clock for code that waits on its own thread: every sleep moves the time forward by exactly
// its duration and returns at once, so a sequence of waits runs instantly and its timing can be
// read off the recorded instants. Thread-safe, though concurrent sleepers add up their waits.
class SteppingClock final : public runtime::Clock {
 public:
  Instant now() const override;
  std::chrono::system_clock::time_point utc_now() const override;
  bool sleep_for(Duration duration, std::stop_token stop) override;

  // Moves the time without a sleeper, as another party's wait would.
  void advance(Duration duration);

 private:
  mutable std::mutex mutex_;
  Duration elapsed_{};
};

}  // namespace tarnwick::testing
