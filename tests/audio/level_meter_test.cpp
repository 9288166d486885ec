/*
 * Tests LevelMeter, which turns an audio buffer into a level reading of ten times the RMS, capped
 * at 1. Readings are rate-limited by a clock: measure returns nothing until 66 ms have passed
 * since the last reading.
 */
#include "audio/recorder/level_meter.h"

#include <gtest/gtest.h>

namespace tarnwick::audio::recorder {
namespace {

using std::chrono::milliseconds;

TEST(LevelMeter, BuffersEvery10msGiveAtMostOneReadingPer66ms) {
  runtime::ManualClock clock;
  LevelMeter meter(clock);
  const std::vector<float> buffer(480, 0.01f);
  std::vector<int> emitted_at;
  // Buffers arrive every 10 ms. After the reading at 0, the one at 60 ms is too early (60 < 66),
  // so the next comes at 70, and so on every 70 ms.
  for (int ms = 0; ms < 300; ms += 10) {
    if (meter.measure(buffer)) emitted_at.push_back(ms);
    clock.advance(milliseconds(10));
  }
  EXPECT_EQ(emitted_at, (std::vector<int>{0, 70, 140, 210, 280}));
}

TEST(LevelMeter, LevelIsTenTimesTheRmsCappedAtOne) {
  const struct {
    const char* name;
    std::vector<float> buffer;
    float expected;
  } cases[] = {
      {"full scale", std::vector<float>(64, 1.0f), 1.0f},
      {"rms 0.05", std::vector<float>(64, 0.05f), 0.5f},
      {"alternating rms 0.05", {0.05f, -0.05f, 0.05f, -0.05f}, 0.5f},
      {"silence", std::vector<float>(64, 0.0f), 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runtime::ManualClock clock;
    LevelMeter meter(clock);
    const auto level = meter.measure(c.buffer);
    ASSERT_TRUE(level);
    EXPECT_NEAR(*level, c.expected, 1e-6);
  }
}

// An empty buffer still starts the interval. At 65 ms a reading is blocked, and at 66 ms one is
// allowed.
TEST(LevelMeter, AnEmptyBufferUsesUpTheIntervalWithoutAReading) {
  runtime::ManualClock clock;
  LevelMeter meter(clock);
  EXPECT_FALSE(meter.measure({}));
  clock.advance(milliseconds(65));
  EXPECT_FALSE(meter.measure(std::vector<float>(8, 0.5f)));
  clock.advance(milliseconds(1));
  EXPECT_TRUE(meter.measure(std::vector<float>(8, 0.5f)));
}

}  // namespace
}  // namespace tarnwick::audio::recorder
