#include "storage/calendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_time_zone.h"

namespace tarnwick::storage::calendar {
namespace {

using testing::ScopedTimeZone;

std::optional<std::string> reformatted_day(std::string_view text) {
  const auto date = parse_day(text);
  return date ? std::optional(format_day(*date)) : std::nullopt;
}

std::optional<std::string> reformatted_month(std::string_view text) {
  const auto date = parse_month(text);
  return date ? std::optional(format_month(*date)) : std::nullopt;
}

// A wall-clock time read as if it were UTC.
int64_t wall_as_utc(int64_t year, unsigned month, unsigned day, int64_t hour, int64_t minute) {
  return from_civil(year, month, day)->days * 86'400 + hour * 3600 + minute * 60;
}

TEST(Calendar, DaysParseStrictlyAndWriteZeroPadded) {
  struct Case {
    std::string_view text;
    std::optional<std::string> day;
  };
  const Case cases[] = {
      {"2025-03-07", "2025-03-07"},   {"2025-3-7", "2025-03-07"},
      {"2024-02-29", "2024-02-29"},   {"2025-02-30", std::nullopt},
      {"2025-13-01", std::nullopt},   {"2025-03-07x", std::nullopt},
      {"2025-03", std::nullopt},      {"", std::nullopt},
      {"20250-01-01", std::nullopt},  {"+20250-01-01", "+20250-01-01"},
      {"-0001-12-31", "-0001-12-31"}, {"0099-01-01", "0099-01-01"},
      {"2025-003-01", std::nullopt},  {" 2025-03-01", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reformatted_day(c.text), c.day);
  }
}

TEST(Calendar, MonthsAcceptUnpaddedAndSignedFieldsOnly) {
  struct Case {
    std::string_view text;
    std::optional<std::string> month;
  };
  const Case cases[] = {
      {"2025-3", "2025-03"},        {"2025-03", "2025-03"},     {"+2025-+3", "2025-03"},
      {"2025-13", std::nullopt},    {"2025-0", std::nullopt},   {"2025", std::nullopt},
      {"2025-03-01", std::nullopt}, {"2025-03x", std::nullopt}, {"", std::nullopt},
      {"March", std::nullopt},      {"-2025-03", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reformatted_month(c.text), c.month);
  }
}

TEST(Calendar, CivilDatesRoundTripAcrossEras) {
  for (const int64_t days : {-1'000'000LL, -719'469LL, -1LL, 0LL, 59LL, 19'000LL, 3'000'000LL}) {
    const Civil civil = to_civil(Date{days});
    EXPECT_EQ(from_civil(civil.year, civil.month, civil.day), Date{days});
  }
  EXPECT_EQ(format_day(Date{0}), "1970-01-01");
  EXPECT_EQ(format_day(Date{-1}), "1969-12-31");
  EXPECT_EQ(format_month(first_of_next_month(*parse_day("2025-12-15"))), "2026-01");
}

TEST(Calendar, LocalDatesFollowTheTimeZone) {
  ScopedTimeZone zone("Europe/Berlin");
  // 23:30 UTC on 2025-07-01 is already 01:30 on 2025-07-02 in Berlin summer time.
  const int64_t instant = wall_as_utc(2025, 7, 1, 23, 30);
  EXPECT_EQ(format_day(local_date(instant)), "2025-07-02");
  EXPECT_EQ(format_day(utc_date(instant)), "2025-07-01");
  EXPECT_EQ(local_utc_offset(instant), 7200);
}

TEST(Calendar, DayBoundsAcrossDaylightSavingChanges) {
  ScopedTimeZone zone("Europe/Berlin");
  // An ordinary midnight in winter time (UTC+1).
  EXPECT_EQ(local_day_bound_unix(*parse_day("2025-01-15"), 0, 0, 0),
            wall_as_utc(2025, 1, 15, 0, 0) - 3600);
  // The night the clock goes back, 02:30 happens twice: the earlier (summer-time) instant.
  EXPECT_EQ(local_day_bound_unix(*parse_day("2025-10-26"), 2, 30, 0),
            wall_as_utc(2025, 10, 26, 2, 30) - 7200);
  // The midnight of that day is unaffected.
  EXPECT_EQ(local_day_bound_unix(*parse_day("2025-10-26"), 0, 0, 0),
            wall_as_utc(2025, 10, 26, 0, 0) - 7200);
  // The night the clock goes forward, 02:30 never happens: read as UTC.
  EXPECT_EQ(local_day_bound_unix(*parse_day("2025-03-30"), 2, 30, 0),
            wall_as_utc(2025, 3, 30, 2, 30));
  // A time of day out of range means midnight.
  EXPECT_EQ(local_day_bound_unix(*parse_day("2025-01-15"), 24, 0, 0),
            local_day_bound_unix(*parse_day("2025-01-15"), 0, 0, 0));
}

TEST(Calendar, AMidnightThatNeverHappensIsReadAsUtc) {
  // Brazil started summer time at midnight on 2018-11-04: the clock went from 23:59:59 to 01:00.
  ScopedTimeZone zone("America/Sao_Paulo");
  EXPECT_EQ(local_day_bound_unix(*parse_day("2018-11-04"), 0, 0, 0),
            wall_as_utc(2018, 11, 4, 0, 0));
  EXPECT_EQ(local_day_bound_unix(*parse_day("2018-11-05"), 0, 0, 0),
            wall_as_utc(2018, 11, 5, 0, 0) + 2 * 3600);
}

}  // namespace
}  // namespace tarnwick::storage::calendar
