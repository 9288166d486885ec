#include "audio/recorder/segmented_recording_sink.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "audio/recorder/log_target.h"
#include "base/log.h"
#include "base/try.h"

namespace tarnwick::audio::recorder {

namespace {

// A partial file that is still there when its index is opened again was left by a failed
// finalisation; the new segment would truncate it. Moving it aside keeps its audio. Tells
// whether there was one.
std::expected<bool, std::string> set_aside_failed_partial(const std::filesystem::path& partial) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(partial, error))) return false;
  for (int attempt = 1; attempt <= MAX_SET_ASIDE_NAMES; ++attempt) {
    auto aside = partial;
    aside.replace_extension(attempt == 1 ? std::string(".failed")
                                         : fmt::format(".failed-{}", attempt));
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, error))) continue;
    std::filesystem::rename(partial, aside, error);
    if (error) return std::unexpected(error.message());
    log::warn(LOG_TARGET, "kept the unfinished segment as {}", aside.filename().string());
    return true;
  }
  return std::unexpected(fmt::format("{} is in the way", partial.filename().string()));
}

}  // namespace

std::filesystem::path SegmentedRecordingSink::partial_path_of(int32_t index) const {
  auto partial = folder_ / segment_file_name(index);
  partial += ".partial";
  return partial;
}

SegmentedRecordingSink::SegmentedRecordingSink(std::filesystem::path folder, SegmentSender segments,
                                               uint32_t input_rate)
    : folder_(std::move(folder)), segments_(std::move(segments)), resampler_(input_rate) {}

std::expected<void, std::string> SegmentedRecordingSink::write_mono(std::span<const float> mono) {
  resampler_.process(mono, resampled_);
  return write_samples(resampled_);
}

std::expected<void, std::string> SegmentedRecordingSink::write_samples(
    std::span<const float> resampled) {
  std::size_t offset = 0;
  while (offset < resampled.size()) {
    if (!current_) TRY_VOID(open_segment());
    const auto take = static_cast<std::size_t>(
        std::min<uint64_t>(resampled.size() - offset, SEGMENT_CAPACITY - current_->samples));
    converted_.resize(take);
    std::transform(resampled.begin() + static_cast<std::ptrdiff_t>(offset),
                   resampled.begin() + static_cast<std::ptrdiff_t>(offset + take),
                   converted_.begin(), float_to_i16);
    TRY_VOID(current_->writer.append(converted_));
    current_->analyzer.feed(converted_);
    current_->samples += take;
    total_samples_ += take;
    if (current_->samples >= SEGMENT_CAPACITY) TRY_VOID(finalize_current_segment());
    offset += take;
  }
  return {};
}

std::expected<void, std::string> SegmentedRecordingSink::open_segment() {
  if (auto retried = retry_unfinished_segment(); !retried) {
    log::warn(LOG_TARGET, "the unfinished segment failed again: {}", retried.error());
    unfinished_.reset();
    // Its audio keeps its place in the recording: the file keeps the index, which the next
    // segment must not take, so that a recovery can put it back between its neighbours.
    if (TRY(set_aside_failed_partial(partial_path_of(next_index_)))) {
      ++set_aside_segments_;
      ++next_index_;
    }
  }
  // Every reader of the folder takes numbers only up to there.
  if (next_index_ > MAX_SEGMENT_INDEX) {
    return std::unexpected(std::string("the recording has reached the most segments it can hold"));
  }
  auto final_path = folder_ / segment_file_name(next_index_);
  auto partial_path = partial_path_of(next_index_);
  if (TRY(set_aside_failed_partial(partial_path))) ++set_aside_segments_;
  auto writer = TRY(WavSegmentWriter::create(partial_path));
  current_.emplace(SegmentFile{.writer = std::move(writer),
                               .partial_path = std::move(partial_path),
                               .final_path = std::move(final_path),
                               .analyzer = SpeechAnalyzer(),
                               .samples = 0});
  return {};
}

std::expected<void, std::string> SegmentedRecordingSink::finalize_current_segment() {
  if (!current_) return retry_unfinished_segment();
  SegmentFile segment = std::move(*current_);
  current_.reset();
  return finish_segment(std::move(segment));
}

// A failed finalisation (a full disk, a name in the way) may well succeed a little later: the
// segment is then handed over with its own index instead of being left out of the transcript.
std::expected<void, std::string> SegmentedRecordingSink::retry_unfinished_segment() {
  if (!unfinished_) return {};
  SegmentFile segment = std::move(*unfinished_);
  unfinished_.reset();
  return finish_segment(std::move(segment));
}

std::expected<void, std::string> SegmentedRecordingSink::finish_segment(SegmentFile segment) {
  std::error_code error;
  if (segment.samples == 0) {
    std::filesystem::remove(segment.partial_path, error);
    return {};
  }
  auto finished = segment.writer.finish();
  if (finished) {
    std::filesystem::rename(segment.partial_path, segment.final_path, error);
    if (error) finished = std::unexpected(error.message());
  }
  if (!finished) {
    unfinished_.emplace(std::move(segment));
    return finished;
  }
  // A receiver that is gone drops the segment; the file stays for the history.
  (void)segments_.send(RecordingSegment{
      .path = segment.final_path,
      .duration_secs = static_cast<double>(segment.samples) / OUTPUT_SAMPLE_RATE,
      .index = next_index_,
      .verdict = segment.analyzer.verdict(),
  });
  ++next_index_;
  return {};
}

void write_capture_chunk(std::span<const float> interleaved, uint16_t channels, SharedSink& sink) {
  const auto mono = downmix_to_mono(interleaved, channels);
  if (mono.empty()) return;
  std::expected<void, std::string> written;
  {
    auto guard = sink.lock();
    if (!guard || !**guard) return;
    written = (**guard)->write_mono(mono);
  }
  if (!written) log::error(LOG_TARGET, "Failed to write audio chunk: {}", written.error());
}

}  // namespace tarnwick::audio::recorder
