#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

struct WebRtcVadInst;

namespace tarnwick::audio::vad {

// The WebRTC voice activity detector with libfvad's contract: 16 kHz audio, mode 0 (the least
// aggressive), one verdict per 20 ms frame of 320 samples. Not thread-safe: one per segment.
class VoiceActivityDetector {
 public:
  static constexpr int SAMPLE_RATE = 16000;
  static constexpr int MODE = 0;
  static constexpr std::size_t FRAME_SAMPLES = 320;

  enum class Frame { Voice, NoVoice, Failed };

  // nullopt when the engine cannot be created or refuses the rate or the mode.
  static std::optional<VoiceActivityDetector> create();

  Frame process(std::span<const int16_t> frame);

 private:
  struct Free {
    void operator()(WebRtcVadInst* handle) const noexcept;
  };
  explicit VoiceActivityDetector(std::unique_ptr<WebRtcVadInst, Free> handle)
      : handle_(std::move(handle)) {}

  std::unique_ptr<WebRtcVadInst, Free> handle_;
};

}  // namespace tarnwick::audio::vad
