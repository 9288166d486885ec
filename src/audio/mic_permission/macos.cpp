/*
 * Reads the microphone permission, decides whether dictation may start, opens the privacy settings
 * and asks for access. authorization_status maps the platform status one to one. request_access
 * must run on the loop's thread. When the status is still undetermined after the request, it
 * briefly opens the default input stream. open_microphone_privacy_settings runs the opener as a
 * blocking task and only logs failures.
 */
#include "audio/mic_permission/macos.h"

#include <cassert>

#include "base/log.h"
#include "platform/audio_input.h"
#include "platform/privacy_settings.h"
#include "shell/app.h"

namespace tarnwick::audio::mic_permission::macos {

namespace {

using platform::MicrophoneStatus;

// Opens and drops the default input stream: the system registers the app for the permission
// only once it has touched the microphone.
void probe_microphone_input(shell::App& app) {
  auto device = app.platform().audio_input->default_input_device();
  if (!device) {
    log::warn(LOG_TARGET, "mic probe: no default input device");
    return;
  }
  const auto config = device->default_input_config();
  // Without a default input config the probe stops without logging.
  if (!config) return;
  // The sample callback discards everything; only stream errors are logged.
  auto stream = device->build_input_stream(
      config->channels, config->sample_rate, platform::SampleFormat::F32,
      [](const platform::InputSamples&) {},
      [](const std::string& message) {
        log::warn(LOG_TARGET, "mic probe stream error: {}", message);
      });
  if (!stream) {
    log::warn(LOG_TARGET, "mic probe: failed to build input stream: {}", stream.error());
    return;
  }
  if (auto played = (*stream)->play()) {
    log::info(LOG_TARGET, "mic probe: opened default input stream for TCC registration");
  } else {
    log::warn(LOG_TARGET, "mic probe: failed to start input stream: {}", played.error());
  }
}

}  // namespace

MicAuthorization authorization_status(shell::App& app) {
  switch (app.platform().microphone_permission->status()) {
    case MicrophoneStatus::Authorized:
      return MicAuthorization::Authorized;
    case MicrophoneStatus::Restricted:
      return MicAuthorization::Restricted;
    case MicrophoneStatus::NotDetermined:
      return MicAuthorization::NotDetermined;
    case MicrophoneStatus::Denied:
      return MicAuthorization::Denied;
  }
  // Any value outside the listed statuses is treated as Denied.
  return MicAuthorization::Denied;
}

bool prepare_microphone_for_dictation(shell::App& app) {
  const auto status = authorization_status(app);
  // NotDetermined lets dictation go ahead. Only Denied and Restricted open the settings and give
  // false.
  if (status == MicAuthorization::Authorized || status == MicAuthorization::NotDetermined) {
    return true;
  }
  log::info(LOG_TARGET, "microphone access denied — opening System Settings");
  open_microphone_privacy_settings(app);
  return false;
}

void open_microphone_privacy_settings(shell::App& app) {
  // The settings program answers in its own time; nobody waits for it here.
  const bool started = app.runtime().spawn_blocking([&app] {
    if (auto opened = app.platform().privacy_settings->open(platform::PrivacyPane::Microphone);
        !opened) {
      log::warn(LOG_TARGET, "failed to open the microphone settings: {}", opened.error());
    }
  });
  // spawn_blocking gave false, so the opener never ran; the log names shutdown as the reason.
  if (!started) {
    log::warn(LOG_TARGET, "failed to open the microphone settings: {}",
              "the runtime is shutting down");
  }
}

void request_access(shell::App& app) {
  // Checked only in builds where assert is active.
  assert(app.loop().is_current());
  // The answer is only logged; nothing here waits for it.
  app.platform().microphone_permission->request_access([](bool granted) {
    log::info(LOG_TARGET, "mic permission request resolved: granted={}", granted);
  });
  // The status is read again right after the request, and the probe runs only while it is still
  // undetermined.
  if (app.platform().microphone_permission->status() == MicrophoneStatus::NotDetermined) {
    probe_microphone_input(app);
  }
}

}  // namespace tarnwick::audio::mic_permission::macos
