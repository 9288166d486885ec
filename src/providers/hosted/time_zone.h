#pragma once

#include <cstdint>
#include <functional>

namespace tarnwick::providers::hosted {

// Gives the local time zone's offset from UTC at this moment, in seconds east of UTC.
using UtcOffsetSource = std::function<int64_t()>;

// The system's local offset now (follows TZ). Thread-safe.
int64_t local_utc_offset_seconds();

// The offset as the clean-up request writes it: minutes, positive west of UTC, the fraction
// dropped (UTC+05:45 gives -345, UTC-05:00 gives 300).
int64_t tz_offset_minutes(int64_t seconds_east);

}  // namespace tarnwick::providers::hosted
