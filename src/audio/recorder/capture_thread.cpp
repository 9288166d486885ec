/*
 * Runs one recording on its own thread: opens the input device, makes the session folder private,
 * builds an input stream whose callback feeds a shared segmented sink, reports readiness, then
 * blocks on the stop channel. The callback runs on the platform's audio thread and reaches the
 * sink only through SharedSink's lock. At the end the capture thread empties that sink under the
 * same lock and finalises the last segment outside it. Failures before the stream plays are both
 * sent as the readiness report and returned.
 */
#include "audio/recorder/capture_thread.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "audio/devices.h"
#include "audio/recorder/level_meter.h"
#include "audio/recorder/log_target.h"
#include "audio/recorder/segmented_recording_sink.h"
#include "base/event_names.h"
#include "base/log.h"
#include "platform/audio_input.h"
#include "shell/app.h"

namespace tarnwick::audio::recorder {

namespace {

using platform::SampleFormat;

// Recordings are private to the user: the session folder and any missing folder above it are
// made 0700 whatever the umask allows.
std::expected<void, std::string> create_private_directories(const std::filesystem::path& folder) {
  // Building the path part by part creates each missing ancestor; EEXIST is accepted, so folders
  // that already exist keep their own modes. Example: for /a/b the calls go to "/", "/a" and
  // "/a/b", and the first gives EEXIST.
  std::filesystem::path path;
  for (const auto& part : folder) {
    path /= part;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(std::system_category().message(errno));
    }
  }
  std::error_code error;
  // mkdir also reports EEXIST when a plain file holds the name, so this check catches a
  // non-directory at the session folder itself.
  if (!std::filesystem::is_directory(folder, error)) {
    return std::unexpected(std::make_error_code(std::errc::not_a_directory).message());
  }
  return {};
}

// Only these three formats have a conversion in to_floats; any other is refused before the stream
// is built.
bool is_recordable(SampleFormat format) {
  return format == SampleFormat::F32 || format == SampleFormat::I16 || format == SampleFormat::U16;
}

// The data callback of one input stream, run on the platform's audio thread.
class CaptureCallback {
 public:
  CaptureCallback(shell::App& app, std::shared_ptr<std::atomic<bool>> paused,
                  std::shared_ptr<SharedSink> sink, uint16_t channels)
      : app_(app),
        paused_(std::move(paused)),
        sink_(std::move(sink)),
        channels_(channels),
        meter_(app.clock()) {}

  void on_buffer(const platform::InputSamples& samples) {
    // A paused dictation drops its buffers whole: nothing is written and no level is shown.
    if (paused_->load()) return;
    const std::span<const float> buffer = to_floats(samples);
    write_capture_chunk(buffer, channels_, *sink_);
    // The meter reads the interleaved buffer of every channel, not the mono mix the sink receives.
    if (const auto level = meter_.measure(buffer)) {
      (void)app_.events().emit(event_names::AUDIO_LEVEL, *level);
    }
  }

 private:
  // Float buffers pass through without a copy. 16-bit buffers are converted into converted_, which
  // is reused so its capacity survives across callbacks; the returned span is valid only until the
  // next call. Example: I16 -16384 gives -0.5, and U16 0 gives -1.0.
  std::span<const float> to_floats(const platform::InputSamples& samples) {
    if (const auto* floats = std::get_if<std::span<const float>>(&samples)) return *floats;
    converted_.clear();
    if (const auto* signed16 = std::get_if<std::span<const int16_t>>(&samples)) {
      for (const int16_t sample : *signed16) converted_.push_back(i16_to_float(sample));
    } else {
      for (const uint16_t sample : std::get<std::span<const uint16_t>>(samples)) {
        converted_.push_back(u16_to_float(sample));
      }
    }
    return converted_;
  }

  shell::App& app_;
  std::shared_ptr<std::atomic<bool>> paused_;
  std::shared_ptr<SharedSink> sink_;
  uint16_t channels_;
  LevelMeter meter_;
  std::vector<float> converted_;
};

}  // namespace

std::expected<RecordingResult, std::string> run_capture_thread(CaptureThreadInputs inputs) {
  auto& app = inputs.app;
  // Until the stream plays, every failure is reported to the waiting starter and ends the thread.
  auto fail = [&inputs](std::string message) -> std::expected<RecordingResult, std::string> {
    (void)inputs.readiness.send(std::unexpected(message));
    return std::unexpected(std::move(message));
  };

  auto opened = devices::open_input_device(*app.platform().audio_input, inputs.device_name);
  if (!opened) return fail(opened.error());
  // Recording goes on from the default device; the event carries the pinned name that was missing.
  if (opened->missing_pinned) {
    log::warn(LOG_TARGET,
              "input device '{}' is no longer available; recording from the system default",
              *opened->missing_pinned);
    (void)app.events().emit(event_names::AUDIO_INPUT_FALLBACK,
                            {{"requested", *opened->missing_pinned}});
  }

  const auto config = opened->device->default_input_config();
  if (!config) return fail("Failed to get input config: " + config.error());

  // The folder is made only after the device and its config are known, so a missing microphone
  // leaves nothing on disk.
  if (auto created = create_private_directories(inputs.folder); !created) {
    return fail(created.error());
  }

  // The sink owns this thread's segment sender and resamples from the device rate. Its optional
  // lets the end of the recording take it out while the callback still shares the pointer.
  auto sink = std::make_shared<SharedSink>(std::optional<SegmentedRecordingSink>(
      std::in_place, inputs.folder, std::move(inputs.segments), config->sample_rate));

  const auto format_name = platform::sample_format_name(config->sample_format);
  if (!is_recordable(config->sample_format)) {
    return fail("Unsupported sample format: " + std::string(format_name));
  }
  // The stream's closure copies this shared pointer, so the callback, and through it the sink,
  // lives as long as the stream keeps the closure.
  auto callback = std::make_shared<CaptureCallback>(app, inputs.paused, sink, config->channels);
  auto stream = opened->device->build_input_stream(
      config->channels, config->sample_rate, config->sample_format,
      [callback](const platform::InputSamples& samples) { callback->on_buffer(samples); },
      [](const std::string& message) {
        log::error(LOG_TARGET, "Audio stream error: {}", message);
      });
  if (!stream) return fail("Failed to build input stream: " + stream.error());
  if (auto played = (*stream)->play(); !played) {
    return fail("Failed to start stream: " + played.error());
  }
  log::info(LOG_TARGET, "capture started: {}Hz {}ch {}", config->sample_rate, config->channels,
            format_name);

  // A failed send means the starter already gave up; recording still continues until a stop
  // message or the closing of the stop channel.
  if (!inputs.readiness.send({})) {
    log::warn(LOG_TARGET,
              "capture device opened after the caller gave up waiting; finishing this recording "
              "unobserved");
  }

  // recv has a value for a stop message and none when every sender is gone, as when the recorder
  // is dropped; both end the recording the same way.
  const bool signalled = inputs.stop.recv().has_value();

  if (auto paused = (*stream)->pause(); !paused) {
    log::warn(LOG_TARGET, "failed to stop the capture stream: {}", paused.error());
  }
  stream->reset();
  log::info(LOG_TARGET, "capture stream stopped (signalled={})", signalled);

  std::optional<SegmentedRecordingSink> taken;
  {
    auto guard = sink->lock();
    if (!guard) return std::unexpected(std::string("Failed to lock recording sink"));
    // Leaving nullopt behind under the lock means any callback that still arrives finds the
    // optional empty and write_capture_chunk returns without writing.
    taken = std::exchange(**guard, std::nullopt);
  }
  // This finishes and renames the last partial file, or retries an earlier failed finalisation;
  // its error is returned only after the sink is dropped.
  const auto finalized = taken->finalize_current_segment();
  const uint64_t total = taken->total_samples();
  if (const uint32_t set_aside = taken->set_aside_segments(); set_aside != 0) {
    log::warn(LOG_TARGET, "{} segment(s) could not be finished and were kept as \".failed\"",
              set_aside);
  }
  // Dropping the sink drops this thread's segment sender, so the receiver can see the channel
  // close once the recorder's copy is gone too.
  taken.reset();  // its segment sender with it
  if (!finalized) return std::unexpected(finalized.error());

  log::info(LOG_TARGET, "capture finished: {} frames at {}Hz", total, OUTPUT_SAMPLE_RATE);
  // total counts 16 kHz output samples, so 48000 give 3.0 s; a stream that delivered nothing, for
  // example paused throughout, is an error.
  if (total == 0) return std::unexpected(std::string("No audio captured"));
  return RecordingResult{inputs.folder, static_cast<double>(total) / OUTPUT_SAMPLE_RATE};
}

}  // namespace tarnwick::audio::recorder
