#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick::audio {

// The headless channel's microphone verbs:
// - "microphone.feed" {"wav": path}: the next recording reads that file, then silence;
// - "microphone.permission" {"status": "granted"|"denied"|"restricted"|"notDetermined"}.
// They drive the stand-ins and fail when the machine has the real service.
void register_headless_controls(shell::App& app);

}  // namespace tarnwick::audio
