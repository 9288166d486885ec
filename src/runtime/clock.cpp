/*
 * Implements the clocks. The unix conversions read utc_now, so a ManualClock reports its start
 * plus what advance has added. With the default start of 1,700,000,000 s, advancing 1500 ms gives
 * 1,700,000,001 seconds and 1,700,000,001,500 millis. SystemClock sleeps on a private condition
 * variable, so only the deadline or a stop ends the wait.
 */
#include "runtime/clock.h"

namespace tarnwick::runtime {

int64_t Clock::unix_seconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(utc_now().time_since_epoch()).count();
}

int64_t Clock::unix_millis() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(utc_now().time_since_epoch()).count();
}

bool SystemClock::sleep_for(Duration duration, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any never_notified;
  std::unique_lock lock(mutex);
  const auto deadline = std::chrono::steady_clock::now() + duration;
  // The predicate never holds, so wait_until returns false whether the deadline passed or a stop
  // came. The stop check tells the two apart.
  return !never_notified.wait_until(lock, stop, deadline, [] { return false; }) &&
         !stop.stop_requested();
}

ManualClock::ManualClock(std::chrono::system_clock::time_point utc_start) : utc_start_(utc_start) {}

Clock::Instant ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return Instant(elapsed_);
}

std::chrono::system_clock::time_point ManualClock::utc_now() const {
  std::lock_guard lock(mutex_);
  return utc_start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed_);
}

bool ManualClock::sleep_for(Duration duration, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  const auto deadline = elapsed_ + duration;
  ++sleepers_;
  // Notifying on entry wakes wait_for_sleepers so it sees the new count.
  changed_.notify_all();
  // Returns false when stop comes first.
  const bool reached = changed_.wait(lock, stop, [&] { return elapsed_ >= deadline; });
  --sleepers_;
  return reached;
}

void ManualClock::advance(Duration duration) {
  {
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
  }
  changed_.notify_all();
}

void ManualClock::wait_for_sleepers(int count) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return sleepers_ >= count; });
}

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace tarnwick::runtime
