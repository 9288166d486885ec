#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::storage::calendar {

// A day of the proleptic Gregorian calendar, counted from 1970-01-01. Plain arithmetic on the
// count moves by whole days, so date sums never meet the limits of a calendar library: any year
// the parsers admit stays representable a long way either side.
struct Date {
  int64_t days = 0;

  Date plus_days(int64_t count) const { return Date{days + count}; }
  auto operator<=>(const Date&) const = default;
};

struct Civil {
  int64_t year = 1970;
  unsigned month = 1;  // 1 to 12
  unsigned day = 1;    // 1 to 31
};

// The largest year (and, negated, the smallest) the parsers admit.
inline constexpr int64_t MAX_YEAR = 262'143;

Civil to_civil(Date date);
// None when the three numbers name no real day.
std::optional<Date> from_civil(int64_t year, unsigned month, unsigned day);

// "%Y-%m-%d" and "%Y-%m": the year with at least four digits, and with a sign when it lies
// outside 0 to 9999 (so the text reads back through parse_day); month and day with two.
std::string format_day(Date date);
std::string format_year(int64_t year);
std::string format_month(Date date);

// A date written "%Y-%m-%d": a year of one to four digits, or a sign and any number of digits;
// then month and day of one or two digits each, joined by hyphens, nothing else. None for any
// other text or a day that does not exist (2025-02-30).
std::optional<Date> parse_day(std::string_view text);
// A month written year, hyphen, month: the year a whole number with an optional plus sign, the
// month digits with an optional plus sign. Gives the month's first day; none for any other text or
// a month outside 1 to 12 (2025-13, 2025, 2025-03-01, 2025-03x).
std::optional<Date> parse_month(std::string_view text);

// The first day of the month that follows the month of `date`.
Date first_of_next_month(Date date);
Date first_of_month(Date date);

// The UTC and the local calendar day of an instant. The local day falls back to the UTC day for
// an instant the system cannot place in its time zone.
Date utc_date(int64_t unix_seconds);
Date local_date(int64_t unix_seconds);
// The local time zone's offset from UTC at an instant, in seconds east; none when the system
// cannot place the instant.
std::optional<int64_t> local_utc_offset(int64_t unix_seconds);

// The instant of a local wall-clock time on `date`. A time of day out of range (hour 24 and up,
// minute or second 60 and up) means midnight. A wall time that occurs twice (the clock was set
// back) gives the earlier instant; one that never occurs (the clock jumped over it) or cannot be
// placed is read as UTC.
int64_t local_day_bound_unix(Date date, unsigned hour, unsigned minute, unsigned second);

}  // namespace tarnwick::storage::calendar
