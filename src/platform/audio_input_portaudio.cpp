/*
 * Adapts PortAudio to AudioHost. The host initialises the library once and hands out devices by
 * PortAudio index. Each device opens a stream object that PortAudio calls back on its own thread.
 * The stream passes every buffer to the data callback as a span in the format it was opened with.
 * It turns PortAudio's finished notification into an error report unless the stream itself was
 * being stopped. ALSA and JACK messages are silenced before initialisation, so device probing
 * prints nothing.
 */
#include "platform/audio_input_portaudio.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>

namespace tarnwick::platform {

namespace {

// ALSA and JACK print their probing failures (no sound card, no JACK server) straight to stderr;
// on machines without sound hardware that is dozens of lines at every start. The failures still
// reach us as PortAudio results.
void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}
void ignore_jack_message(const char*) {}

// Must run before Pa_Initialize, which is where the libraries probe for devices.
void silence_sound_libraries() {
  snd_lib_error_set_handler(ignore_alsa_message);
  jack_set_error_function(ignore_jack_message);
  jack_set_info_function(ignore_jack_message);
}

std::string pa_text(PaError error) { return Pa_GetErrorText(error); }

class PortAudioStream final : public InputStream {
 public:
  PortAudioStream(InputDataCallback on_data, InputErrorCallback on_error)
      : on_data_(std::move(on_data)), on_error_(std::move(on_error)) {}

  // A stream whose open failed holds no handle, so there is nothing to abort or close.
  ~PortAudioStream() override {
    if (!stream_) return;
    // Set before aborting so that on_finished, which PortAudio calls as the stream ends, does not
    // report this deliberate stop as a lost device.
    stopping_ = true;
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);
  }

  std::expected<void, std::string> open(PaDeviceIndex device, uint16_t channels, uint32_t rate,
                                        SampleFormat format) {
    format_ = format;
    PaStreamParameters input{};
    input.device = device;
    input.channelCount = channels;
    // Only I16 and F32 reach this point, because build_input_stream turns the other formats away,
    // so anything that is not I16 opens as 32-bit float.
    input.sampleFormat = format == SampleFormat::I16 ? paInt16 : paFloat32;
    input.suggestedLatency = Pa_GetDeviceInfo(device)->defaultLowInputLatency;
    channels_ = channels;
    const PaError opened =
        Pa_OpenStream(&stream_, &input, nullptr, rate, paFramesPerBufferUnspecified, paNoFlag,
                      &PortAudioStream::on_buffer, this);
    if (opened != paNoError) {
      // Cleared so that the destructor treats the stream as never opened.
      stream_ = nullptr;
      return std::unexpected(pa_text(opened));
    }
    Pa_SetStreamFinishedCallback(stream_, &PortAudioStream::on_finished);
    return {};
  }

  std::expected<void, std::string> play() override {
    // Cleared before starting, so a finished notification that arrives after this start is
    // reported as a device loss.
    stopping_ = false;
    if (const PaError started = Pa_StartStream(stream_); started != paNoError) {
      return std::unexpected(pa_text(started));
    }
    return {};
  }

  std::expected<void, std::string> pause() override {
    // Set for the same reason as in the destructor: the finished notification that follows this
    // stop must stay silent. A stream that is already stopped also counts as paused.
    stopping_ = true;
    // Pa_StopStream returns after the last callback has finished.
    if (const PaError stopped = Pa_StopStream(stream_);
        stopped != paNoError && stopped != paStreamIsStopped) {
      return std::unexpected(pa_text(stopped));
    }
    return {};
  }

 private:
  static int on_buffer(const void* input, void*, unsigned long frames,
                       const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self_pointer) {
    auto& self = *static_cast<PortAudioStream*>(self_pointer);
    // PortAudio may call back without an input buffer; such calls are skipped rather than
    // delivered as empty spans.
    if (input == nullptr) return paContinue;
    // Frames times channels gives the sample count: 256 frames of stereo are 512 interleaved
    // samples.
    const std::size_t samples = frames * self.channels_;
    if (self.format_ == SampleFormat::I16) {
      self.on_data_(std::span<const int16_t>(static_cast<const int16_t*>(input), samples));
    } else {
      self.on_data_(std::span<const float>(static_cast<const float*>(input), samples));
    }
    return paContinue;
  }

  // PortAudio ends a stream by itself only when the device fails or goes away.
  static void on_finished(void* self_pointer) {
    auto& self = *static_cast<PortAudioStream*>(self_pointer);
    // stopping_ is atomic because this runs on PortAudio's thread while play, pause and the
    // destructor set it from other threads.
    if (!self.stopping_ && self.on_error_) {
      self.on_error_("The requested device is no longer available.");
    }
  }

  InputDataCallback on_data_;
  InputErrorCallback on_error_;
  PaStream* stream_ = nullptr;
  SampleFormat format_ = SampleFormat::F32;
  uint16_t channels_ = 1;
  std::atomic<bool> stopping_{false};
};

class PortAudioDevice final : public AudioDevice {
 public:
  explicit PortAudioDevice(PaDeviceIndex index) : index_(index) {}

  std::expected<std::string, std::string> name() const override {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index_);
    if (info == nullptr || info->name == nullptr) {
      return std::unexpected(std::string("device name unavailable"));
    }
    return std::string(info->name);
  }

  bool supports_input() const override {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index_);
    return info != nullptr && info->maxInputChannels > 0;
  }

  std::expected<InputConfig, std::string> default_input_config() const override {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index_);
    if (info == nullptr || info->maxInputChannels <= 0) {
      return std::unexpected(std::string("The requested device does not support input"));
    }
    // Virtual ALSA devices advertise dozens of channels; a microphone needs at most two.
    return InputConfig{.channels = static_cast<uint16_t>(std::min(info->maxInputChannels, 2)),
                       .sample_rate = static_cast<uint32_t>(info->defaultSampleRate),
                       .sample_format = SampleFormat::F32};
  }

  std::expected<std::unique_ptr<InputStream>, std::string> build_input_stream(
      uint16_t channels, uint32_t sample_rate, SampleFormat format, InputDataCallback on_data,
      InputErrorCallback on_error) override {
    // Of the three formats the interface allows, only F32 and I16 are opened here; U16 and the
    // rest fail with a message that names the format, for example "PortAudio has no U16 input".
    if (format != SampleFormat::F32 && format != SampleFormat::I16) {
      return std::unexpected("PortAudio has no " + std::string(sample_format_name(format)) +
                             " input");
    }
    // The stream lives on the heap before it is opened, because its address becomes the callback's
    // user data and must stay fixed for the stream's life.
    auto stream = std::make_unique<PortAudioStream>(std::move(on_data), std::move(on_error));
    if (auto opened = stream->open(index_, channels, sample_rate, format); !opened) {
      return std::unexpected(opened.error());
    }
    return stream;
  }

 private:
  PaDeviceIndex index_;
};

}  // namespace

PortAudioHost::PortAudioHost() {
  silence_sound_libraries();
  // The result is kept rather than acted on. Every later call checks it, and the destructor
  // terminates PortAudio only when initialisation succeeded.
  initialised_ = Pa_Initialize();
}

PortAudioHost::~PortAudioHost() {
  if (initialised_ == paNoError) Pa_Terminate();
}

std::expected<std::vector<std::shared_ptr<AudioDevice>>, std::string> PortAudioHost::devices() {
  if (initialised_ != paNoError) return std::unexpected(pa_text(initialised_));
  const PaDeviceIndex count = Pa_GetDeviceCount();
  // A negative count is a PortAudio error code and is returned as its text.
  if (count < 0) return std::unexpected(pa_text(count));
  std::vector<std::shared_ptr<AudioDevice>> devices;
  for (PaDeviceIndex index = 0; index < count; ++index) {
    // Each device holds only its index; its details are looked up in PortAudio again on every
    // call.
    devices.push_back(std::make_shared<PortAudioDevice>(index));
  }
  return devices;
}

std::shared_ptr<AudioDevice> PortAudioHost::default_input_device() {
  if (initialised_ != paNoError) return nullptr;
  const PaDeviceIndex index = Pa_GetDefaultInputDevice();
  // A machine with no default input gets nullptr, not a device.
  if (index == paNoDevice) return nullptr;
  return std::make_shared<PortAudioDevice>(index);
}

}  // namespace tarnwick::platform
