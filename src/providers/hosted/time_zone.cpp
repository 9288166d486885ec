/*
 * Reads the local UTC offset and writes it as request minutes.
 */
#include "providers/hosted/time_zone.h"

#include <ctime>

namespace tarnwick::providers::hosted {

int64_t local_utc_offset_seconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

// 20700 seconds east becomes -20700 / 60 = -345.
int64_t tz_offset_minutes(int64_t seconds_east) { return -seconds_east / 60; }

}  // namespace tarnwick::providers::hosted
