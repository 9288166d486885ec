/*
 * Tests the capture sample helpers: float-to-16-bit conversion, conversion of device integer
 * samples to floats, mono downmix, and a linear resampler to 16 kHz. The resampler keeps its
 * fractional read position between buffers and never reads ahead into the next one.
 */
#include "audio/recorder/pcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace tarnwick::audio::recorder {
namespace {

TEST(FloatToI16, ScalesBy32767ClampsAndTruncates) {
  const struct {
    float input;
    int16_t expected;
  } cases[] = {
      {1.0f, 32767},     {-1.0f, -32767}, {1.5f, 32767},
      {0.99999f, 32766}, {-1.5f, -32767}, {0.0f, 0},
      {0.5f, 16383},     {-0.5f, -16383}, {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(float_to_i16(c.input), c.expected);
  }
}

// Signed samples are divided by 32768. Unsigned samples are first shifted down by 32768, so 49152
// becomes 16384, which gives 0.5.
TEST(DeviceSamples, SignedAndUnsigned16BitBecomeFloatsAroundZero) {
  EXPECT_FLOAT_EQ(i16_to_float(16384), 0.5f);
  EXPECT_FLOAT_EQ(i16_to_float(-32768), -1.0f);
  EXPECT_FLOAT_EQ(u16_to_float(32768), 0.0f);
  EXPECT_FLOAT_EQ(u16_to_float(0), -1.0f);
  EXPECT_FLOAT_EQ(u16_to_float(49152), 0.5f);
}

TEST(DownmixToMono, AveragesEachCompleteFrameAndDropsATrailingPartialOne) {
  const std::vector<float> stereo = {0.2f, 0.4f, -1.0f, 1.0f, 0.9f};
  // Each frame is averaged: (0.2+0.4)/2 = 0.3 and (−1+1)/2 = 0. The lone 0.9 is an incomplete
  // frame and is dropped. With one channel, or zero, the input comes back unchanged.
  EXPECT_EQ(downmix_to_mono(stereo, 2), (std::vector<float>{0.3f, 0.0f}));
  EXPECT_EQ(downmix_to_mono(stereo, 1), stereo);
  EXPECT_EQ(downmix_to_mono(stereo, 0), stereo);
  EXPECT_TRUE(downmix_to_mono(std::vector<float>{0.5f}, 2).empty());
}

TEST(LinearResampler, At16kHzCopiesTheInput) {
  LinearResampler resampler(16000);
  std::vector<float> output;
  resampler.process(std::vector<float>{0.1f, 0.2f, 0.3f}, output);
  EXPECT_EQ(output, (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

TEST(LinearResampler, At48kHzTakesEveryThirdSampleAcrossBuffers) {
  LinearResampler resampler(48000);
  // The step is the input rate divided by 16000, so 48000 gives 3.
  EXPECT_DOUBLE_EQ(resampler.step(), 3.0);
  std::vector<float> input(10);
  std::iota(input.begin(), input.end(), 0.0f);
  std::vector<float> output;
  resampler.process(input, output);
  // Of ten samples, the reads at 0, 3, 6 and 9 fall inside the buffer, and position 12 carries
  // over.
  EXPECT_EQ(output, (std::vector<float>{0, 3, 6, 9}));
  // Position 12 of the stream is position 2 of the next buffer.
  resampler.process(std::vector<float>{10, 11, 12, 13}, output);
  EXPECT_EQ(output, (std::vector<float>{12}));
}

TEST(LinearResampler, InterpolatesWithoutLookingIntoTheNextBuffer) {
  // A step of 0.5 reads at 0, 0.5, 1 and 1.5. Position 0.5 interpolates between 0 and 2 to give 1,
  // and 1.5 lies past the last sample.
  LinearResampler resampler(8000);  // step 0.5: upsampling
  std::vector<float> output;
  resampler.process(std::vector<float>{0.0f, 2.0f}, output);
  // The last positions of a buffer repeat its last sample.
  EXPECT_EQ(output, (std::vector<float>{0.0f, 1.0f, 2.0f, 2.0f}));
  resampler.process(std::vector<float>{4.0f, 6.0f}, output);
  EXPECT_EQ(output, (std::vector<float>{4.0f, 5.0f, 6.0f, 6.0f}));
}

TEST(LinearResampler, ABufferShorterThanTheCarriedPositionGivesNothing) {
  LinearResampler resampler(48000);
  std::vector<float> output;
  resampler.process(std::vector<float>{1.0f}, output);  // position 0 -> next at 3 - 1 = 2
  EXPECT_EQ(output, (std::vector<float>{1.0f}));
  resampler.process(std::vector<float>{2.0f, 3.0f}, output);  // 2 >= length 2: nothing, now 0
  EXPECT_TRUE(output.empty());
  resampler.process(std::vector<float>{4.0f}, output);
  EXPECT_EQ(output, (std::vector<float>{4.0f}));
}

// Over 200 rounds of uneven buffer sizes, the running output count must stay within one sample of
// the input count × 16000 / 44100. This shows the fractional carry (step 2.75625) does not drift.
TEST(LinearResampler, At44100HzKeepsTheOutputWithinOneSampleOfRealTime) {
  LinearResampler resampler(44100);
  EXPECT_DOUBLE_EQ(resampler.step(), 2.75625);
  const std::size_t buffer_sizes[] = {1, 7, 441, 512, 1000, 4096, 3};
  std::vector<float> output;
  std::size_t input_total = 0;
  std::size_t output_total = 0;
  for (int round = 0; round < 200; ++round) {
    for (const std::size_t size : buffer_sizes) {
      resampler.process(std::vector<float>(size, 0.25f), output);
      input_total += size;
      output_total += output.size();
      const double expected = 16000.0 * static_cast<double>(input_total) / 44100.0;
      ASSERT_LE(std::abs(static_cast<double>(output_total) - expected), 1.0) << input_total;
    }
  }
}

}  // namespace
}  // namespace tarnwick::audio::recorder
