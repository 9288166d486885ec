#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tarnwick::testing {

// Waits until `condition` holds, at most `timeout`; false when it never did. For conditions
// another thread brings about that announce themselves to nobody (a lock's queue, a request
// recorded).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace tarnwick::testing
