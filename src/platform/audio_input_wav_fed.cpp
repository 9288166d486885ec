/*
 * Fakes an audio host for tests by playing a WAV file, or silence, through input streams paced by
 * the shared runtime clock. Every host, device and stream shares one State. Through it, tests
 * script the device list, the input config, failures per operation, an open delay and a device
 * loss, and they read the count of delivered frames. feed() loads audio, and the next stream built
 * takes it over. Each playing stream runs a feeder thread that delivers 10 ms buffers as clock
 * time passes and adds them to the count in State, which wait_for_delivered watches.
 */
#include "platform/audio_input_wav_fed.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace tarnwick::platform {

namespace {

struct FedAudio {
  std::vector<float> samples;  // interleaved
  uint16_t channels = 1;
  uint32_t sample_rate = 48000;
};

// Reads the whole file as float samples, which libsndfile scales to -1..1 whatever encoding the
// file itself uses.
std::expected<FedAudio, std::string> read_wav(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // With no file handle, sf_strerror(nullptr) gives the error from the failed open.
  if (file == nullptr) return std::unexpected(std::string(sf_strerror(nullptr)));
  FedAudio audio;
  audio.channels = static_cast<uint16_t>(info.channels);
  audio.sample_rate = static_cast<uint32_t>(info.samplerate);
  audio.samples.resize(static_cast<std::size_t>(info.frames) * audio.channels);
  const sf_count_t read = sf_readf_float(file, audio.samples.data(), info.frames);
  sf_close(file);
  // Trimmed to the frames actually read, so a short read leaves no trailing zeros.
  audio.samples.resize(static_cast<std::size_t>(read) * audio.channels);
  return audio;
}

int16_t to_i16(float sample) {
  // Clamped first so out-of-range floats saturate: 1.0 and 2.0 both give 32767, and -1.0 gives
  // -32767.
  return static_cast<int16_t>(std::lrint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

struct WavFedAudioHost::State {
  explicit State(std::shared_ptr<runtime::Clock> clock) : clock(std::move(clock)) {}

  std::shared_ptr<runtime::Clock> clock;
  mutable std::mutex mutex;
  mutable std::condition_variable delivered_changed;
  // Guarded by mutex:
  std::vector<Device> devices{{DEFAULT_DEVICE_NAME, true}};
  std::optional<std::string> default_name = DEFAULT_DEVICE_NAME;
  std::optional<FedAudio> fed;
  std::optional<InputConfig> config;
  std::map<Operation, std::string> failures;
  runtime::Clock::Duration open_delay{};
  std::optional<runtime::Clock::Duration> disappear_after;
  uint64_t delivered = 0;

  // Takes the lock itself, so callers must check for a failure before they take the mutex, never
  // while holding it.
  std::optional<std::string> failure(Operation operation) const {
    std::lock_guard lock(mutex);
    const auto found = failures.find(operation);
    if (found == failures.end()) return std::nullopt;
    return found->second;
  }

  void count_delivered(uint64_t frames) {
    {
      std::lock_guard lock(mutex);
      delivered += frames;
    }
    // Notified after the lock is released, so woken waiters can take the lock at once.
    delivered_changed.notify_all();
  }
};

namespace {

using State = WavFedAudioHost::State;

// Delivers buffers on a thread of its own, as a real device's audio thread would.
class WavFedStream final : public InputStream {
 public:
  // Channels and rate are raised to at least 1, so buffer sizes and the divisions by the rate in
  // feed() never meet zero.
  WavFedStream(std::shared_ptr<State> state, std::optional<FedAudio> fed, uint16_t channels,
               uint32_t sample_rate, SampleFormat format, InputDataCallback on_data,
               InputErrorCallback on_error)
      : state_(std::move(state)),
        fed_(std::move(fed)),
        channels_(std::max<uint16_t>(channels, 1)),
        sample_rate_(std::max<uint32_t>(sample_rate, 1)),
        format_(format),
        on_data_(std::move(on_data)),
        on_error_(std::move(on_error)) {
    std::lock_guard lock(state_->mutex);
    if (state_->disappear_after) {
      const auto nanoseconds =
          std::chrono::duration_cast<std::chrono::nanoseconds>(*state_->disappear_after).count();
      // The loss is fixed in frames when the stream is built: 100 ms at 48000 Hz is 4800 frames. A
      // later set_disappear_after leaves this stream unchanged.
      disappear_after_frames_ = static_cast<uint64_t>(nanoseconds) * sample_rate_ / 1'000'000'000;
    }
  }

  ~WavFedStream() override { (void)pause(); }

  std::expected<void, std::string> play() override {
    if (auto failure = state_->failure(WavFedAudioHost::Operation::PlayStream)) {
      return std::unexpected(*failure);
    }
    // A second play() on a running stream starts nothing new and succeeds.
    if (feeder_.joinable()) return {};
    // Measured here rather than on the feeder thread: time that passes once play() has returned
    // is audio the stream owes.
    const auto started = state_->clock->now();
    feeder_ = std::jthread([this, started](std::stop_token stop) { feed(stop, started); });
    return {};
  }

  // Stops and joins the feeder, so no data callback runs once this returns; a later play() starts
  // a new feeder from a new start time.
  std::expected<void, std::string> pause() override {
    if (feeder_.joinable()) {
      feeder_.request_stop();
      feeder_.join();
    }
    return {};
  }

 private:
  void feed(std::stop_token stop, runtime::Clock::Instant started) {
    auto& clock = *state_->clock;
    // One buffer holds a hundredth of a second, never less than one frame: 480 frames at 48000 Hz.
    const uint64_t buffer_frames = std::max<uint64_t>(sample_rate_ / 100, 1);
    // Counted per play() because pacing is measured from this play's start, while position_ and
    // total_frames_ carry on across pauses.
    uint64_t delivered = 0;  // since this play()
    while (!stop.stop_requested()) {
      const uint64_t elapsed_ns = static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(clock.now() - started).count());
      // Frames owed so far: 25 ms at 48000 Hz is 1200, so two 480-frame buffers go out (960) and
      // the remaining 240 frames wait for a whole buffer.
      const uint64_t due = elapsed_ns * sample_rate_ / 1'000'000'000;
      while (delivered + buffer_frames <= due) {
        if (stop.stop_requested() || device_gone()) return;
        deliver(buffer_frames);
        delivered += buffer_frames;
        // Right after the last buffer, so that the loss is reported however soon the stream is
        // stopped once that buffer has arrived.
        if (device_gone()) return;
      }
      // Rounded up so the feeder never wakes before the next whole buffer is due: after 960 frames
      // at 48000 Hz, the next is due at 30 ms, so from 25 ms it sleeps 5 ms.
      const uint64_t next_due_ns =
          ((delivered + buffer_frames) * 1'000'000'000 + sample_rate_ - 1) / sample_rate_;
      // A false answer from the clock ends the feeder.
      if (!clock.sleep_for(std::chrono::nanoseconds(next_due_ns - elapsed_ns), stop)) return;
    }
  }

  // Reports the loss of the device once its share of audio has been delivered.
  bool device_gone() {
    // With a loss at 4800 frames and 480-frame buffers, this turns true after the tenth buffer,
    // counted across all plays of this stream.
    if (!disappear_after_frames_ || total_frames_ < *disappear_after_frames_) return false;
    if (!reported_gone_ && on_error_) on_error_(WavFedAudioHost::DEVICE_GONE);
    // The error is reported only once; later checks just keep the feeder from delivering.
    reported_gone_ = true;
    return true;
  }

  void deliver(uint64_t frames) {
    // Zero-filled first, so once the fed audio runs out, or when there is none, buffers carry
    // silence.
    buffer_.assign(frames * channels_, 0.0f);
    // position_ counts interleaved samples in the fed audio, not frames.
    if (fed_ && position_ < fed_->samples.size()) {
      const std::size_t take = std::min(buffer_.size(), fed_->samples.size() - position_);
      std::copy_n(fed_->samples.begin() + static_cast<std::ptrdiff_t>(position_), take,
                  buffer_.begin());
      position_ += take;
    }
    switch (format_) {
      case SampleFormat::I16: {
        std::vector<int16_t> converted(buffer_.size());
        std::transform(buffer_.begin(), buffer_.end(), converted.begin(), to_i16);
        on_data_(std::span<const int16_t>(converted));
        break;
      }
      case SampleFormat::U16: {
        std::vector<uint16_t> converted(buffer_.size());
        // Shifts the signed value into the unsigned range: 0.0 becomes 32768 and -1.0 becomes 1.
        std::transform(buffer_.begin(), buffer_.end(), converted.begin(),
                       [](float sample) { return static_cast<uint16_t>(to_i16(sample) + 32768); });
        on_data_(std::span<const uint16_t>(converted));
        break;
      }
      // Any other format is delivered as the float buffer itself.
      default:
        on_data_(std::span<const float>(buffer_));
        break;
    }
    total_frames_ += frames;
    state_->count_delivered(frames);
  }

  std::shared_ptr<State> state_;
  std::optional<FedAudio> fed_;
  const uint16_t channels_;
  const uint32_t sample_rate_;
  const SampleFormat format_;
  InputDataCallback on_data_;
  InputErrorCallback on_error_;
  std::optional<uint64_t> disappear_after_frames_;
  // Used by the feeder thread only:
  std::size_t position_ = 0;
  uint64_t total_frames_ = 0;
  bool reported_gone_ = false;
  std::vector<float> buffer_;
  // Last: stops and joins before the members it uses go away.
  std::jthread feeder_;
};

class WavFedDevice final : public AudioDevice {
 public:
  WavFedDevice(std::shared_ptr<State> state, WavFedAudioHost::Device device)
      : state_(std::move(state)), device_(std::move(device)) {}

  std::expected<std::string, std::string> name() const override { return device_.name; }
  bool supports_input() const override { return device_.input; }

  std::expected<InputConfig, std::string> default_input_config() const override {
    if (auto failure = state_->failure(WavFedAudioHost::Operation::InputConfig)) {
      return std::unexpected(*failure);
    }
    std::lock_guard lock(state_->mutex);
    // A scripted config takes precedence; otherwise the fed audio's channels and rate are used,
    // and with neither the defaults of InputConfig.
    if (state_->config) return *state_->config;
    if (state_->fed) {
      return InputConfig{.channels = state_->fed->channels,
                         .sample_rate = state_->fed->sample_rate,
                         .sample_format = SampleFormat::F32};
    }
    return InputConfig{};
  }

  std::expected<std::unique_ptr<InputStream>, std::string> build_input_stream(
      uint16_t channels, uint32_t sample_rate, SampleFormat format, InputDataCallback on_data,
      InputErrorCallback on_error) override {
    runtime::Clock::Duration delay;
    {
      std::lock_guard lock(state_->mutex);
      delay = state_->open_delay;
    }
    // The delay runs on the shared clock before the failure check, so a scripted failure also
    // arrives only after it.
    if (delay > runtime::Clock::Duration::zero()) (void)state_->clock->sleep_for(delay, {});
    if (auto failure = state_->failure(WavFedAudioHost::Operation::BuildStream)) {
      return std::unexpected(*failure);
    }
    std::optional<FedAudio> fed;
    {
      std::lock_guard lock(state_->mutex);
      // The fed audio moves into this stream, so a stream built later gets silence unless feed()
      // is called again.
      fed = std::exchange(state_->fed, std::nullopt);
    }
    return std::make_unique<WavFedStream>(state_, std::move(fed), channels, sample_rate, format,
                                          std::move(on_data), std::move(on_error));
  }

 private:
  std::shared_ptr<State> state_;
  WavFedAudioHost::Device device_;
};

}  // namespace

WavFedAudioHost::WavFedAudioHost(std::shared_ptr<runtime::Clock> clock)
    : state_(std::make_shared<State>(std::move(clock))) {}

WavFedAudioHost::~WavFedAudioHost() = default;

std::expected<std::vector<std::shared_ptr<AudioDevice>>, std::string> WavFedAudioHost::devices() {
  if (auto failure = state_->failure(Operation::DeviceList)) return std::unexpected(*failure);
  std::lock_guard lock(state_->mutex);
  std::vector<std::shared_ptr<AudioDevice>> devices;
  for (const auto& device : state_->devices) {
    // Each call makes new device objects over the same State, so all of them see later changes to
    // it.
    devices.push_back(std::make_shared<WavFedDevice>(state_, device));
  }
  return devices;
}

std::shared_ptr<AudioDevice> WavFedAudioHost::default_input_device() {
  std::lock_guard lock(state_->mutex);
  if (!state_->default_name) return nullptr;
  // Built from the default name alone and marked as input, whether or not that name appears in the
  // device list.
  return std::make_shared<WavFedDevice>(state_, Device{*state_->default_name, true});
}

std::expected<void, std::string> WavFedAudioHost::feed(const std::filesystem::path& wav) {
  auto audio = read_wav(wav);
  if (!audio) return std::unexpected(audio.error());
  std::lock_guard lock(state_->mutex);
  // Replaces any audio fed earlier that no stream has taken yet.
  state_->fed = std::move(*audio);
  return {};
}

void WavFedAudioHost::set_devices(std::vector<Device> devices,
                                  std::optional<std::string> default_name) {
  std::lock_guard lock(state_->mutex);
  state_->devices = std::move(devices);
  state_->default_name = std::move(default_name);
}

void WavFedAudioHost::set_input_config(std::optional<InputConfig> config) {
  std::lock_guard lock(state_->mutex);
  state_->config = config;
}

void WavFedAudioHost::fail(Operation operation, std::optional<std::string> message) {
  std::lock_guard lock(state_->mutex);
  // A nullopt message clears the scripted failure for that operation.
  if (message) {
    state_->failures[operation] = std::move(*message);
  } else {
    state_->failures.erase(operation);
  }
}

void WavFedAudioHost::set_open_delay(runtime::Clock::Duration delay) {
  std::lock_guard lock(state_->mutex);
  state_->open_delay = delay;
}

void WavFedAudioHost::set_disappear_after(std::optional<runtime::Clock::Duration> delivered) {
  std::lock_guard lock(state_->mutex);
  state_->disappear_after = delivered;
}

uint64_t WavFedAudioHost::delivered_frames() const {
  std::lock_guard lock(state_->mutex);
  return state_->delivered;
}

bool WavFedAudioHost::wait_for_delivered(uint64_t frames, std::chrono::milliseconds timeout) const {
  // The timeout is real time, unlike stream pacing, which follows the runtime clock. The result is
  // true once at least `frames` have been delivered, summed over all streams.
  std::unique_lock lock(state_->mutex);
  return state_->delivered_changed.wait_for(lock, timeout,
                                            [&] { return state_->delivered >= frames; });
}

}  // namespace tarnwick::platform
