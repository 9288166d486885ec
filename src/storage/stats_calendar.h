#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick::storage::stats_calendar {

// The keys of the statistics rows. Months are UTC ("YYYY-MM", the year with at least four
// digits); days are dates in the computer's local time zone ("%Y-%m-%d", from the TZ setting).
// None for an instant the C library cannot represent as a date.
std::optional<std::string> utc_month_key(int64_t unix_seconds);
std::optional<std::string> local_day_key(int64_t unix_seconds);

}  // namespace tarnwick::storage::stats_calendar
