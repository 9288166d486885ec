#pragma once

#include <chrono>
#include <cstdint>

#include "dictation/mode.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation::controller {

// A push-to-talk hold at least this long stops the dictation; a shorter one throws it away.
inline constexpr std::chrono::milliseconds PUSH_TO_TALK_THRESHOLD{200};

// Decides what one press or release of the dictation shortcut does, with the dictation mode read
// when the key event happened. Never waits for slow work: starts run as runtime tasks and the
// capture ends on a thread of its own. An exception inside resets the dictation to Idle.
// REQUIRES: on the main thread, which handles the key events one after another in their order.
void handle_shortcut_on_main(shell::App& app, mode::DictationMode dictation_mode,
                             mode::KeyState key_state);

// Stops (hold of PUSH_TO_TALK_THRESHOLD or more) or discards (shorter) a recording push-to-talk
// dictation; any other phase is left alone. The discard cancels the recorder, which waits for the
// capture to end. Any thread.
void apply_push_to_talk_release(shell::App& app, uint64_t hold_ms);

}  // namespace tarnwick::dictation::controller
