#pragma once

#include "storage/settings.h"

namespace tarnwick::testing {

// Sets the process-wide analytics opt-out for a test and restores it afterwards.
class ScopedAnalyticsOptOut {
 public:
  explicit ScopedAnalyticsOptOut(bool opted_out)
      : previous_(storage::settings::ANALYTICS_OPT_OUT.exchange(opted_out)) {}
  ScopedAnalyticsOptOut(const ScopedAnalyticsOptOut&) = delete;
  ScopedAnalyticsOptOut& operator=(const ScopedAnalyticsOptOut&) = delete;
  ~ScopedAnalyticsOptOut() { storage::settings::ANALYTICS_OPT_OUT.store(previous_); }

 private:
  bool previous_;
};

}  // namespace tarnwick::testing
