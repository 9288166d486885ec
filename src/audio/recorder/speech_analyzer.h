#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/recorder/recording_segment.h"
#include "audio/vad.h"

namespace tarnwick::audio::recorder {

// The speech statistics of one segment: voice-activity verdicts per 20 ms frame, plus the RMS and
// peak of every sample, which decide when the detector found no voice. Not thread-safe.
class SpeechAnalyzer {
 public:
  // A segment whose RMS is at most this and whose peak stays below SILENCE_PEAK_LIMIT is silent.
  static constexpr double SILENCE_MAX_RMS = 66.0;
  static constexpr int32_t SILENCE_PEAK_LIMIT = 329;

  SpeechAnalyzer();

  void feed(std::span<const int16_t> samples);
  SpeechVerdict verdict() const;

 private:
  // Absent when the detector could not be made: every frame then counts as failed, so the
  // segment is never judged silent on level alone.
  std::optional<vad::VoiceActivityDetector> detector_;
  std::vector<int16_t> frame_;
  uint64_t voiced_frames_ = 0;
  uint64_t failed_frames_ = 0;
  uint64_t analysed_samples_ = 0;
  double sum_of_squares_ = 0.0;
  int32_t peak_ = 0;
};

}  // namespace tarnwick::audio::recorder
