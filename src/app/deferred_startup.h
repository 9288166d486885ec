#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {
class App;
}

namespace tarnwick {

// The audio paths (relative to the data root) that history rows reference, or why they could
// not be read.
using ReferencedAudioPaths = std::expected<std::vector<std::string>, std::string>;

// What the setup step hands to the deferred start-up.
struct DeferredStartupInputs {
  std::filesystem::path data_root;
  ReferencedAudioPaths referenced_audio;
};

inline constexpr std::chrono::milliseconds DEFERRED_STARTUP_DELAY{200};
inline constexpr std::chrono::milliseconds NOTCH_HELLO_DELAY{800};
inline constexpr std::chrono::milliseconds NOTCH_HELLO_TIMEOUT{5500};
inline constexpr std::string_view NOTCH_PREVIEW_SHORTCUT = "Alt+Shift+N";

// The start-up work that may wait for the disk, the keychain, the network or the overlay page,
// done after the setup step so that the event loop runs at once. In order, each step whatever
// the outcome of the one before: orphan recordings are removed, Accessibility is checked, the
// secure-storage self-check runs, a pending sign-out is retried, the session warm-up and the
// words sync start, the deferred UI work is posted, the overlay is shown and, 800 ms later,
// greets; then the setup wizard (after waiting at most 5.5 s for the overlay's
// "notch:hello-complete") or the release notes open. Waits use the app's clock and end early
// when the app shuts down. The task body: run it on the async runtime.
void schedule_deferred_startup(shell::App& app, DeferredStartupInputs inputs);

// Deletes every regular file in `History/Recordings` under `data_root` that no history row
// references. With unreadable references nothing is deleted and a warning says why: every file
// would look unreferenced. Blocking.
void cleanup_orphan_recordings_on_startup(const std::filesystem::path& data_root,
                                          const ReferencedAudioPaths& referenced);

// Posts to the main thread: hide the companion bar, register the overlay's screen observers once
// per process, register the preview shortcut. Returns at once.
void init_deferred_ui_on_main_thread(shell::App& app);

// Posts the showing of the recording overlay to the main thread. Returns at once.
void show_notch_on_main_thread(shell::App& app);

// Registers "Alt+Shift+N": each press sends "notch:preview-toggle" to the overlay window.
void register_notch_preview_shortcut(shell::App& app);

// Greets through the overlay ("notch:hello"), waits for its "notch:hello-complete" at most
// NOTCH_HELLO_TIMEOUT on the app's clock, then posts the opening of the setup wizard.
void play_notch_hello_and_wait(shell::App& app);

}  // namespace tarnwick
