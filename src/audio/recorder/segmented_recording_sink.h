#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/recorder/pcm.h"
#include "audio/recorder/recording_segment.h"
#include "audio/recorder/session_files.h"
#include "audio/recorder/speech_analyzer.h"
#include "audio/recorder/wav_segment_writer.h"
#include "runtime/poisoning_mutex.h"

namespace tarnwick::audio::recorder {

// The segment being written.
struct SegmentFile {
  WavSegmentWriter writer;
  std::filesystem::path partial_path;  // the final name + ".partial"
  std::filesystem::path final_path;
  SpeechAnalyzer analyzer;
  uint64_t samples = 0;
};

// Turns one recording's mono input at the device's rate into 16 kHz 16-bit segment files of
// 120 s in the recording-session folder, each first written under a ".partial" name, and hands
// every finished segment with its speech verdict to the segment channel. Not thread-safe: the
// audio callback and the capture thread share it through a SharedSink.
class SegmentedRecordingSink {
 public:
  static constexpr uint64_t SEGMENT_CAPACITY = 1'920'000;  // 120 s at 16 kHz

  SegmentedRecordingSink(std::filesystem::path folder, SegmentSender segments, uint32_t input_rate);

  // Resamples, converts and writes one buffer. On an error the rest of the buffer is lost and
  // the sink stays usable.
  [[nodiscard]] std::expected<void, std::string> write_mono(std::span<const float> mono);

  // Closes the open segment: header sizes, rename to the final name, verdict, hand-over. A
  // segment without samples is deleted and uses up no index. On an error the partial file stays
  // and the index does not advance; the segment is tried once more before the next one opens, or
  // here when no sample came since. A second failure sets its file aside as ".failed" (counted by
  // `set_aside_segments`), where the next segment cannot overwrite it; the file keeps its index
  // and the next segment takes the one after, so that the recording's order stays whole.
  [[nodiscard]] std::expected<void, std::string> finalize_current_segment();

  uint64_t total_samples() const { return total_samples_; }
  uint32_t set_aside_segments() const { return set_aside_segments_; }
  int32_t next_index() const { return next_index_; }
  double step() const { return resampler_.step(); }

 private:
  [[nodiscard]] std::expected<void, std::string> open_segment();
  std::filesystem::path partial_path_of(int32_t index) const;
  [[nodiscard]] std::expected<void, std::string> finish_segment(SegmentFile segment);
  [[nodiscard]] std::expected<void, std::string> retry_unfinished_segment();
  [[nodiscard]] std::expected<void, std::string> write_samples(std::span<const float> resampled);

  std::filesystem::path folder_;
  SegmentSender segments_;
  std::optional<SegmentFile> current_;
  std::optional<SegmentFile> unfinished_;  // its finalisation failed; its index is next_index_
  LinearResampler resampler_;
  uint64_t total_samples_ = 0;
  int32_t next_index_ = 0;
  uint32_t set_aside_segments_ = 0;
  // Per-buffer scratch space.
  std::vector<float> resampled_;
  std::vector<int16_t> converted_;
};

// The sink as the audio callback and the capture thread share it; empty once the capture thread
// has taken it out at the end of the recording.
using SharedSink = runtime::PoisoningMutex<std::optional<SegmentedRecordingSink>>;

// The input callback's work for one buffer of interleaved samples: down-mix, then, under the
// sink's lock, resample and write. Failures are logged; a poisoned or emptied sink drops the
// buffer.
void write_capture_chunk(std::span<const float> interleaved, uint16_t channels, SharedSink& sink);

}  // namespace tarnwick::audio::recorder
