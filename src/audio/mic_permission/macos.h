#pragma once

#include <string_view>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::audio::mic_permission::macos {

// The microphone authorisation as the app sees it.
enum class MicAuthorization { Authorized = 0, Denied = 1, Restricted = 2, NotDetermined = 3 };

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::audio::mic_permission::macos";

// The current authorisation; any status the system adds later reads as Denied. No prompt, no
// side effect. Any thread.
MicAuthorization authorization_status(shell::App& app);

// Whether a dictation may try the microphone: true when authorised or not yet decided (the
// system asks when the recorder opens the microphone). Otherwise opens the microphone pane of
// the system settings and answers false. Any thread.
bool prepare_microphone_for_dictation(shell::App& app);

// Opens the microphone pane of the system settings without waiting; a failure is only logged.
void open_microphone_privacy_settings(shell::App& app);

// Asks the system for access without waiting for the answer, which is only logged. While the
// status is still undetermined, opens the default microphone once, so that the system lists the
// app among the microphone users. Main thread.
void request_access(shell::App& app);

}  // namespace tarnwick::audio::mic_permission::macos
