#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace tarnwick::runtime {

// Every place that measures or waits for time goes through a Clock, so tests can move time by
// hand instead of sleeping. Thread-safe.
class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using Instant = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  virtual std::chrono::system_clock::time_point utc_now() const = 0;
  // Waits `duration`; false when `stop` was requested first.
  virtual bool sleep_for(Duration duration, std::stop_token stop) = 0;

  int64_t unix_seconds() const;
  int64_t unix_millis() const;
};

class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point utc_now() const override {
    return std::chrono::system_clock::now();
  }
  bool sleep_for(Duration duration, std::stop_token stop) override;
};

// A clock that only moves when told to; sleepers wake when `advance` passes their deadline.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::chrono::system_clock::time_point utc_start =
                           std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
  Instant now() const override;
  std::chrono::system_clock::time_point utc_now() const override;
  bool sleep_for(Duration duration, std::stop_token stop) override;

  void advance(Duration duration);
  // Blocks until `count` threads are inside sleep_for. For tests that must not race the sleeper.
  void wait_for_sleepers(int count);

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  Duration elapsed_{};
  std::chrono::system_clock::time_point utc_start_;
  int sleepers_ = 0;
};

// The process's real clock, shared by default.
Clock& system_clock();

}  // namespace tarnwick::runtime
