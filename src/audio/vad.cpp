/*
 * Wraps the WebRTC detector's handle: `create` builds, initialises and sets the mode in that
 * order, and `process` maps the engine's integer verdict on one frame onto `Frame`.
 */
#include "audio/vad.h"

#include "audio/webrtc_vad_api.h"

namespace tarnwick::audio::vad {

void VoiceActivityDetector::Free::operator()(WebRtcVadInst* handle) const noexcept {
  WebRtcVad_Free(handle);
}

std::optional<VoiceActivityDetector> VoiceActivityDetector::create() {
  std::unique_ptr<WebRtcVadInst, Free> handle(WebRtcVad_Create());
  if (!handle) return std::nullopt;
  // The engine refuses a mode until it has been initialised.
  if (WebRtcVad_Init(handle.get()) != 0) return std::nullopt;
  if (WebRtcVad_set_mode(handle.get(), MODE) != 0) return std::nullopt;
  return VoiceActivityDetector(std::move(handle));
}

VoiceActivityDetector::Frame VoiceActivityDetector::process(std::span<const int16_t> frame) {
  // Any answer other than 1 or 0, such as -1 for a frame length the engine rejects, becomes
  // Failed.
  switch (WebRtcVad_Process(handle_.get(), SAMPLE_RATE, frame.data(), frame.size())) {
    case 1:
      return Frame::Voice;
    case 0:
      return Frame::NoVoice;
    default:
      return Frame::Failed;
  }
}

}  // namespace tarnwick::audio::vad
