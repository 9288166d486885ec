/*
 * Represents a day as its count from 1970-01-01 and converts it to and from proleptic Gregorian
 * dates in whole 400-year eras of 146,097 days, which keeps the arithmetic exact for negative and
 * large years. Year-month-day and year-month text are parsed and formatted with signed extended
 * years. Unix seconds map to UTC or local days, and local wall times map back to seconds, through
 * localtime_r.
 */
#include "storage/calendar.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <vector>

namespace tarnwick::storage::calendar {

namespace {

constexpr int64_t SECONDS_PER_DAY = 86'400;

// C++ division truncates toward zero; this rounds down instead, so floor_div(-1, 86400) is -1, the
// day before 1970-01-01, where plain division gives 0.
int64_t floor_div(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

bool is_leap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

unsigned days_in_month(int64_t year, unsigned month) {
  // Indexed by month - 1, so month must be 1 to 12; from_civil checks that before calling.
  static constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : DAYS[month - 1];
}

// Days from 1970-01-01 in the proleptic Gregorian calendar, counted in 400-year eras.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day) {
  // January and February count as the end of the previous year, so a leap day falls last and the
  // month lengths before it never vary.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = floor_div(year, 400);
  const int64_t year_of_era = year - era * 400;
  // (153 * m + 2) / 5 sums month lengths from March on: m = 1 (April) gives 31.
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // Subtracting 719,468 takes 1970-01-01 to 0: that date is era 4 with day of era 135,080, and 4 *
  // 146,097 + 135,080 = 719,468.
  return era * 146'097 + day_of_era - 719'468;
}

// Reads `text` whole as an unsigned decimal of `min_digits` to `max_digits` digits.
std::optional<int64_t> read_digits(std::string_view text, std::size_t min_digits,
                                   std::size_t max_digits) {
  if (text.size() < min_digits || text.size() > max_digits) return std::nullopt;
  // from_chars would take a leading minus, so every character is checked as a digit first; 18
  // digits at most always fit in int64_t.
  if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A year of one to four digits, or with a sign any number of digits; within the admitted range.
std::optional<int64_t> read_day_year(std::string_view text) {
  std::optional<int64_t> year;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    year = read_digits(text.substr(1), 1, 18);
    if (year && text.front() == '-') *year = -*year;
  } else {
    // Without a sign only one to four digits are allowed, so 12345-01-01 is rejected while
    // +12345-01-01 may pass.
    year = read_digits(text, 1, 4);
  }
  if (!year || *year > MAX_YEAR || *year < -MAX_YEAR) return std::nullopt;
  return year;
}

std::string_view without_plus(std::string_view text) {
  return !text.empty() && text.front() == '+' ? text.substr(1) : text;
}

std::optional<std::tm> local_fields(int64_t unix_seconds) {
  const auto seconds = static_cast<std::time_t>(unix_seconds);
  if (static_cast<int64_t>(seconds) != unix_seconds) return std::nullopt;
  std::tm fields{};
  if (localtime_r(&seconds, &fields) == nullptr) return std::nullopt;
  return fields;
}

}  // namespace

Civil to_civil(Date date) {
  // Undoes the 719,468 shift: Date{0} becomes era 4, day of era 135,080, year of era 369, day of
  // year 306 and month index 10, giving 1970-01-01.
  const int64_t shifted = date.days + 719'468;
  const int64_t era = floor_div(shifted, 146'097);
  const int64_t day_of_era = shifted - era * 146'097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_index = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<unsigned>(day_of_year - (153 * month_index + 2) / 5 + 1);
  // Index 0 is March, and 10 and 11 are January and February, which belong to the next civil year,
  // hence the + 1 below.
  const auto month = static_cast<unsigned>(month_index < 10 ? month_index + 3 : month_index - 9);
  return Civil{year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::optional<Date> from_civil(int64_t year, unsigned month, unsigned day) {
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
  return Date{days_from_civil(year, month, day)};
}

std::string format_year(int64_t year) {
  // Years 0 to 9999 get four digits and no sign; others get a sign and at least four digits: -1
  // gives -0001, 10000 gives +10000.
  if (year >= 0 && year <= 9999) return fmt::format("{:04}", year);
  return fmt::format("{}{:04}", year < 0 ? '-' : '+', year < 0 ? -year : year);
}

std::string format_day(Date date) {
  const Civil civil = to_civil(date);
  return fmt::format("{}-{:02}-{:02}", format_year(civil.year), civil.month, civil.day);
}

std::string format_month(Date date) {
  const Civil civil = to_civil(date);
  return fmt::format("{}-{:02}", format_year(civil.year), civil.month);
}

std::optional<Date> parse_day(std::string_view text) {
  // The year may carry a leading minus, so the fields are found from the right.
  const auto second_hyphen = text.rfind('-');
  // Stops a text whose only hyphen leads, so second_hyphen - 1 is never taken on 0.
  if (second_hyphen == std::string_view::npos || second_hyphen == 0) return std::nullopt;
  const auto first_hyphen = text.rfind('-', second_hyphen - 1);
  if (first_hyphen == std::string_view::npos) return std::nullopt;
  const auto year = read_day_year(text.substr(0, first_hyphen));
  const auto month =
      read_digits(text.substr(first_hyphen + 1, second_hyphen - first_hyphen - 1), 1, 2);
  const auto day = read_digits(text.substr(second_hyphen + 1), 1, 2);
  if (!year || !month || !day) return std::nullopt;
  return from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
}

// Splits at the first hyphen, so a negative year leaves empty year text and fails; the month is
// checked by value, so "2024-003" is March.
std::optional<Date> parse_month(std::string_view text) {
  const auto hyphen = text.find('-');
  if (hyphen == std::string_view::npos) return std::nullopt;
  const auto year = read_digits(without_plus(text.substr(0, hyphen)), 1, 18);
  const auto month = read_digits(without_plus(text.substr(hyphen + 1)), 1, 18);
  if (!year || !month || *year > MAX_YEAR || *month < 1 || *month > 12) return std::nullopt;
  return from_civil(*year, static_cast<unsigned>(*month), 1);
}

Date first_of_month(Date date) {
  const Civil civil = to_civil(date);
  return *from_civil(civil.year, civil.month, 1);
}

Date first_of_next_month(Date date) {
  const Civil civil = to_civil(date);
  return civil.month == 12 ? *from_civil(civil.year + 1, 1, 1)
                           : *from_civil(civil.year, civil.month + 1, 1);
}

Date utc_date(int64_t unix_seconds) { return Date{floor_div(unix_seconds, SECONDS_PER_DAY)}; }

Date local_date(int64_t unix_seconds) {
  const auto fields = local_fields(unix_seconds);
  if (!fields) return utc_date(unix_seconds);
  return *from_civil(int64_t{fields->tm_year} + 1900, static_cast<unsigned>(fields->tm_mon + 1),
                     static_cast<unsigned>(fields->tm_mday));
}

std::optional<int64_t> local_utc_offset(int64_t unix_seconds) {
  const auto fields = local_fields(unix_seconds);
  if (!fields) return std::nullopt;
  return fields->tm_gmtoff;
}

int64_t local_day_bound_unix(Date date, unsigned hour, unsigned minute, unsigned second) {
  const bool valid_time = hour < 24 && minute < 60 && second < 60;
  const int64_t time_of_day = valid_time ? hour * 3600 + minute * 60 + second : 0;
  // The wall time read as if it were UTC; the instant is that minus the offset in force then.
  const int64_t wall = date.days * SECONDS_PER_DAY + time_of_day;

  // A day holds at most one change of offset, so the offsets a day before and a day after are
  // the only ones the wall time can be in. An offset fits when the instant it gives really has it.
  std::vector<int64_t> instants;
  for (const int64_t probe : {wall - SECONDS_PER_DAY, wall + SECONDS_PER_DAY}) {
    const auto offset = local_utc_offset(probe);
    if (!offset) return wall;
    const int64_t instant = wall - *offset;
    if (local_utc_offset(instant) == offset) instants.push_back(instant);
  }
  // A wall time skipped by a forward change fits neither offset and also comes back read as UTC.
  if (instants.empty()) return wall;
  // A repeated hour fits both offsets and the earlier instant is chosen; with no change both give
  // the same instant.
  return std::ranges::min(instants);
}

}  // namespace tarnwick::storage::calendar
