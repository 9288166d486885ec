/*
 * Collects a segment's speech evidence: every sample adds to the peak and sum of squares, and
 * samples are gathered into frames of `FRAME_SAMPLES` for the voice detector. `verdict` trusts any
 * voiced frame first. Failed frames or no samples make the result Uncertain, and only then do the
 * level thresholds decide Silence.
 */
#include "audio/recorder/speech_analyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tarnwick::audio::recorder {

using vad::VoiceActivityDetector;

SpeechAnalyzer::SpeechAnalyzer() : detector_(VoiceActivityDetector::create()) {
  frame_.reserve(VoiceActivityDetector::FRAME_SAMPLES);
}

void SpeechAnalyzer::feed(std::span<const int16_t> samples) {
  for (const int16_t sample : samples) {
    // Widened to 32 bits so that std::abs(-32768) fits.
    const int32_t value = sample;
    peak_ = std::max(peak_, std::abs(value));
    sum_of_squares_ += static_cast<double>(value) * static_cast<double>(value);
    ++analysed_samples_;
    frame_.push_back(sample);
    // A part-filled frame is kept across calls to `feed`. A final tail shorter than a frame counts
    // toward the level statistics but never reaches the detector.
    if (frame_.size() < VoiceActivityDetector::FRAME_SAMPLES) continue;
    const auto result =
        detector_ ? detector_->process(frame_) : VoiceActivityDetector::Frame::Failed;
    if (result == VoiceActivityDetector::Frame::Voice) {
      ++voiced_frames_;
    } else if (result == VoiceActivityDetector::Frame::Failed) {
      ++failed_frames_;
    }
    frame_.clear();
  }
}

SpeechVerdict SpeechAnalyzer::verdict() const {
  if (voiced_frames_ > 0) return SpeechVerdict::Detected;
  if (failed_frames_ > 0 || analysed_samples_ == 0) return SpeechVerdict::Uncertain;
  const double rms = std::sqrt(sum_of_squares_ / static_cast<double>(analysed_samples_));
  // For example, an RMS of 50 with a peak of 300 gives Silence, while the same RMS with a peak of
  // 329 gives Uncertain.
  if (rms <= SILENCE_MAX_RMS && peak_ < SILENCE_PEAK_LIMIT) return SpeechVerdict::Silence;
  return SpeechVerdict::Uncertain;
}

}  // namespace tarnwick::audio::recorder
