#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

#include "runtime/channel.h"

namespace tarnwick::audio::recorder {

// Whether a segment holds speech. Uncertain segments are treated like speech.
enum class SpeechVerdict { Detected = 0, Silence = 1, Uncertain = 2 };

// "detected", "silence" or "uncertain": the stored word.
std::string_view speech_verdict_word(SpeechVerdict verdict);

// A finished segment file, handed from the recorder to the transcription session.
struct RecordingSegment {
  std::filesystem::path path;  // the final name, segment-NNNNNN.wav
  double duration_secs = 0.0;  // samples / 16000
  int32_t index = 0;           // from 0 within the recording, without gaps
  SpeechVerdict verdict = SpeechVerdict::Uncertain;

  bool operator==(const RecordingSegment&) const = default;
};

using SegmentQueue = runtime::Channel<RecordingSegment>;

// The sending end of the unbounded segment channel. Copies share one registration: the channel
// closes when the last copy is gone, and the receiver then sees the end of the recording.
// Thread-safe.
class SegmentSender {
 public:
  explicit SegmentSender(std::shared_ptr<SegmentQueue> queue);

  // False when the receiver is gone; the segment is dropped.
  bool send(RecordingSegment segment) const;

 private:
  struct Registration;
  std::shared_ptr<Registration> registration_;
};

// The receiving end. Destroying it closes the channel, so later sends report the receiver gone.
// Not thread-safe: one consumer.
class SegmentReceiver {
 public:
  explicit SegmentReceiver(std::shared_ptr<SegmentQueue> queue) : queue_(std::move(queue)) {}
  SegmentReceiver(SegmentReceiver&&) noexcept = default;
  SegmentReceiver& operator=(SegmentReceiver&&) noexcept = default;
  SegmentReceiver(const SegmentReceiver&) = delete;
  SegmentReceiver& operator=(const SegmentReceiver&) = delete;
  ~SegmentReceiver();

  // The next segment; nullopt once every sender is gone and the queue is drained, or on `stop`.
  std::optional<RecordingSegment> recv(std::stop_token stop = {});
  std::optional<RecordingSegment> try_recv();

 private:
  std::shared_ptr<SegmentQueue> queue_;
};

struct SegmentChannel {
  SegmentSender sender;
  SegmentReceiver receiver;
};

SegmentChannel make_segment_channel();

}  // namespace tarnwick::audio::recorder
