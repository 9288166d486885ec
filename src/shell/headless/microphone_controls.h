#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shell::headless {

// The headless channel's microphone verbs:
// - "microphone.feed" {"wav": path}: the next recording reads that file, then silence;
// - "microphone.permission" {"status": "granted"|"denied"|"restricted"|"notDetermined"}.
// They drive the stand-ins and fail when the machine has the real service.
void register_microphone_controls(App& app);

}  // namespace tarnwick::shell::headless
