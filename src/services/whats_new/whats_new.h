#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::shell {
class App;
struct WindowConfig;
}  // namespace tarnwick::shell

// The release-notes window and the version bookkeeping behind it: "lastSeenVersion" in the
// settings store is the running version at the moment the user dismissed the notes (or at which
// it was seeded). Window functions belong on the main thread; the rest runs on any thread.
namespace tarnwick::services::whats_new {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::services::whats_new";
inline constexpr std::string_view WINDOW_LABEL = "whats-new";
inline constexpr std::string_view LAST_SEEN_KEY = "lastSeenVersion";

// The program's version in semantic-version form ("0.5.6", "0.5.6-dev100028").
std::string running_version(shell::App& app);
// A string under "lastSeenVersion"; anything else, or a store that cannot be opened, is none.
std::optional<std::string> last_seen_version(shell::App& app);
std::expected<void, std::string> save_last_seen_version(shell::App& app, std::string_view version);

// The release-notes window: frameless and transparent, 640 x 760.
shell::WindowConfig window_config();
// Brings the window forward, or creates it centred near the top of the primary display.
std::expected<void, std::string> show_whats_new_window(shell::App& app);

// The start-up gate: nothing until setup is finished; then the running version is seeded when
// none is stored, and the window opens when the versions since the stored one have notes. The
// version is stored only on dismissal (or when there turn out to be no notes).
std::expected<void, std::string> show_whats_new_window_if_needed(shell::App& app);
// As the gate, for the end of setup: opens the window when `previous` to `running` has notes;
// stores nothing.
std::expected<void, std::string> show_whats_new_window_if_needed_forced(
    shell::App& app, const std::optional<std::string>& previous, std::string_view running);

// Stores the running version and closes the window (the caller then brings the main window
// forward). A failure to store leaves the window open.
std::expected<void, std::string> dismiss_whats_new(shell::App& app);

}  // namespace tarnwick::services::whats_new
