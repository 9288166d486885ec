/*
 * Checks that a string is an RFC 3339 date-time, reading left to right with a cursor that digits
 * and expect advance, and failing at the first character out of place. Calendar ranges are
 * enforced, including month lengths in leap and common years; nothing is converted or kept.
 */
#include "updates/rfc3339.h"

#include <optional>

namespace tarnwick::updates {

namespace {

// Reads exactly `count` digits at `at`, moving past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
  // With too few characters left there is no match; with at most four digits the value cannot
  // overflow.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += count;
  return value;
}

bool expect(std::string_view text, std::size_t& at, char wanted) {
  if (at >= text.size() || text[at] != wanted) return false;
  ++at;
  return true;
}

int days_in_month(int year, int month) {
  constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2024 and 2000 are leap years but 1900 is not, so "1900-02-29" fails.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : DAYS[month - 1];
}

}  // namespace

bool is_rfc3339(std::string_view text) {
  std::size_t at = 0;
  const auto year = digits(text, at, 4);
  if (!year || !expect(text, at, '-')) return false;
  const auto month = digits(text, at, 2);
  if (!month || *month < 1 || *month > 12 || !expect(text, at, '-')) return false;
  const auto day = digits(text, at, 2);
  if (!day || *day < 1 || *day > days_in_month(*year, *month)) return false;
  // Date and time must be joined by T or t; a space is refused.
  if (at >= text.size() || (text[at] != 'T' && text[at] != 't')) return false;
  ++at;
  const auto hour = digits(text, at, 2);
  if (!hour || *hour > 23 || !expect(text, at, ':')) return false;
  const auto minute = digits(text, at, 2);
  if (!minute || *minute > 59 || !expect(text, at, ':')) return false;
  const auto second = digits(text, at, 2);
  if (!second || *second > 60) return false;  // 60: a leap second
  // A fraction may have any number of digits but at least one, so "12:00:00.Z" fails.
  if (at < text.size() && text[at] == '.') {
    const auto start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == start) return false;
  }
  // Nothing may follow Z.
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) return at + 1 == text.size();
  if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return false;
  ++at;
  const auto offset_hour = digits(text, at, 2);
  // The colon is required, so "+0530" fails while "+05:30" passes.
  if (!offset_hour || *offset_hour > 23 || !expect(text, at, ':')) return false;
  const auto offset_minute = digits(text, at, 2);
  return offset_minute && *offset_minute <= 59 && at == text.size();
}

}  // namespace tarnwick::updates
