#include "storage/stats_calendar.h"

#include <fmt/format.h>

#include <ctime>

namespace tarnwick::storage::stats_calendar {

namespace {

// The broken-down date of `unix_seconds`, in UTC or in local time.
template <typename Convert>
std::optional<std::tm> broken_down(int64_t unix_seconds, Convert convert) {
  const auto seconds = static_cast<std::time_t>(unix_seconds);
  if (static_cast<int64_t>(seconds) != unix_seconds) return std::nullopt;
  std::tm date{};
  if (convert(&seconds, &date) == nullptr) return std::nullopt;
  return date;
}

}  // namespace

std::optional<std::string> utc_month_key(int64_t unix_seconds) {
  const auto date = broken_down(unix_seconds, gmtime_r);
  if (!date) return std::nullopt;
  return fmt::format("{:04}-{:02}", int64_t{date->tm_year} + 1900, date->tm_mon + 1);
}

std::optional<std::string> local_day_key(int64_t unix_seconds) {
  // localtime_r, unlike localtime, need not re-read TZ: tzset makes a changed zone count.
  tzset();
  const auto date = broken_down(unix_seconds, localtime_r);
  if (!date) return std::nullopt;
  return fmt::format("{:04}-{:02}-{:02}", int64_t{date->tm_year} + 1900, date->tm_mon + 1,
                     date->tm_mday);
}

}  // namespace tarnwick::storage::stats_calendar
