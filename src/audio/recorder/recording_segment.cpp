/*
 * Backs the segment channel. Every SegmentSender copy shares one Registration whose destructor
 * closes the queue, and the receiver closes it too when destroyed, so either end going away ends
 * the other's use.
 */
#include "audio/recorder/recording_segment.h"

namespace tarnwick::audio::recorder {

std::string_view speech_verdict_word(SpeechVerdict verdict) {
  switch (verdict) {
    case SpeechVerdict::Detected:
      return "detected";
    case SpeechVerdict::Silence:
      return "silence";
    case SpeechVerdict::Uncertain:
      return "uncertain";
  }
  // A value outside the three enumerators falls back to "uncertain".
  return "uncertain";
}

struct SegmentSender::Registration {
  explicit Registration(std::shared_ptr<SegmentQueue> queue) : queue(std::move(queue)) {}
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  // Runs only when the last SegmentSender copy drops the shared Registration; the receiver then
  // gets nullopt once the queue is drained.
  ~Registration() { queue->close(); }

  std::shared_ptr<SegmentQueue> queue;
};

SegmentSender::SegmentSender(std::shared_ptr<SegmentQueue> queue)
    : registration_(std::make_shared<Registration>(std::move(queue))) {}

// Every copy reaches the same queue through the shared registration.
bool SegmentSender::send(RecordingSegment segment) const {
  return registration_->queue->send(std::move(segment));
}

SegmentReceiver::~SegmentReceiver() {
  if (queue_) queue_->close();
}

std::optional<RecordingSegment> SegmentReceiver::recv(std::stop_token stop) {
  return queue_->recv(std::move(stop));
}

std::optional<RecordingSegment> SegmentReceiver::try_recv() { return queue_->try_recv(); }

SegmentChannel make_segment_channel() {
  auto queue = std::make_shared<SegmentQueue>();
  return {SegmentSender(queue), SegmentReceiver(queue)};
}

}  // namespace tarnwick::audio::recorder
