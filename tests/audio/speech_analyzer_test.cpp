/*
 * Feeds 16-bit samples to a SpeechAnalyzer and checks its verdict: silence, detected speech, or
 * uncertain. verdict_of runs a fresh analyzer over one buffer per call, so no case shares state
 * with another. Speech samples come from a WAV file that test support writes into a temporary
 * directory.
 */
#include "audio/recorder/speech_analyzer.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick::audio::recorder {
namespace {

SpeechVerdict verdict_of(const std::vector<int16_t>& samples) {
  SpeechAnalyzer analyzer;
  analyzer.feed(samples);
  return analyzer.verdict();
}

TEST(SpeechAnalyzer, DigitalSilenceIsSilence) {
  EXPECT_EQ(verdict_of(std::vector<int16_t>(16000, 0)), SpeechVerdict::Silence);
}

TEST(SpeechAnalyzer, SpokenWordsAreDetected) {
  testing::TempDir dir;
  const auto speech = testing::read_pcm16_wav(testing::make_speech_wav(dir.path()));
  ASSERT_EQ(speech.sample_rate, 16000);
  EXPECT_EQ(verdict_of(speech.samples), SpeechVerdict::Detected);
}

TEST(SpeechAnalyzer, WithoutVoiceTheLevelDecidesBetweenSilenceAndUncertain) {
  // One click among zeros: RMS stays far below 66, so the peak decides.
  auto with_peak = [](int16_t peak) {
    // A single 329 among 16,000 samples gives an RMS of about 329 / 126.5 ≈ 2.6, so only the peak
    // can tip the verdict. 328 stays silent and 329 does not, whatever its sign.
    std::vector<int16_t> samples(16000, 0);
    samples[8000] = peak;
    return samples;
  };
  // A steady offset at a low level: no voice, but too loud overall to call silent.
  const std::vector<int16_t> hum(16000, 100);

  // A constant 100 has an RMS of 100, above 66 with no voice, so it is uncertain. An empty buffer
  // gives nothing to judge and is also uncertain.
  const struct {
    const char* name;
    std::vector<int16_t> samples;
    SpeechVerdict expected;
  } cases[] = {
      {"peak 328", with_peak(328), SpeechVerdict::Silence},
      {"peak 329", with_peak(329), SpeechVerdict::Uncertain},
      {"negative peak 329", with_peak(-329), SpeechVerdict::Uncertain},
      {"rms 100", hum, SpeechVerdict::Uncertain},
      {"nothing analysed", {}, SpeechVerdict::Uncertain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verdict_of(c.samples), c.expected);
  }
}

TEST(SpeechAnalyzer, ASegmentShorterThanOneFrameIsJudgedOnLevelAlone) {
  testing::TempDir dir;
  const auto speech = testing::read_pcm16_wav(testing::make_speech_wav(dir.path()));
  // The loudest 319 samples of speech never reach the detector: too loud to be silence.
  std::size_t loudest = 0;
  for (std::size_t i = 0; i < speech.samples.size(); ++i) {
    if (std::abs(speech.samples[i]) > std::abs(speech.samples[loudest])) loudest = i;
  }
  // Starts 100 samples before the loudest one, or at 0 when that sample is nearer the start, so
  // the burst holds the peak.
  const auto start = loudest > 100 ? loudest - 100 : 0;
  std::vector<int16_t> short_burst(
      speech.samples.begin() + static_cast<std::ptrdiff_t>(start),
      speech.samples.begin() + static_cast<std::ptrdiff_t>(start + 319));
  EXPECT_EQ(verdict_of(short_burst), SpeechVerdict::Uncertain);
  // A constant 3 of the same length is quiet enough to count as silence.
  EXPECT_EQ(verdict_of(std::vector<int16_t>(319, 3)), SpeechVerdict::Silence);
}

}  // namespace
}  // namespace tarnwick::audio::recorder
