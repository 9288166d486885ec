#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "storage/settings_model.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::storage::settings {

// True while the user has turned analytics off; then the account-service and hosted-service
// requests carry "x-tarnwick-analytics: off". The settings load and save are its only writers
// (plain relaxed stores); requests read it when they are built.
inline std::atomic<bool> ANALYTICS_OPT_OUT{false};

inline constexpr const char* STORE_FILE = "settings.json";
inline constexpr const char* APP_SETTINGS_KEY = "appSettings";

// Why the settings could not be written; `display()` is what the pages are shown.
struct SettingsError {
  enum class Kind { Open, Serialize, Save, Stale };
  Kind kind;
  std::string reason;  // the underlying error's own text

  static SettingsError open(std::string reason) { return {Kind::Open, std::move(reason)}; }
  static SettingsError serialize(std::string reason) {
    return {Kind::Serialize, std::move(reason)};
  }
  static SettingsError save(std::string reason) { return {Kind::Save, std::move(reason)}; }
  // A save built on settings that have changed since it read them; `reason` stays empty.
  static SettingsError stale() { return {Kind::Stale, {}}; }
  std::string display() const;
};

// The device-wide settings live under "appSettings" in the shell's shared "settings.json" store.
// Nothing is cached here: every reader loads, so a save is seen by the next load everywhere.
// Callable from any thread. A page's save names the revision it was built on and is refused when
// the settings moved on since (see save_public_settings); the native writers (the microphone
// choice, the bar and pill positions) read, change one field and write back on the main thread.

// The stored record, with older keys migrated (and written back when that succeeded); the default
// record whenever the store cannot be opened or its content breaks the reading rules.
models::StoredAppSettings load_device_settings(shell::App& app);
// As load_device_settings, with the vocabulary of the active account's words document; also sets
// the analytics opt-out flag. Never fails.
models::StoredAppSettings load_settings(shell::App& app);
// Writes the record (vocabulary emptied) under "appSettings" and saves the store; sets the
// analytics opt-out flag once the store is open. A record holding a number that is not finite is
// refused as `Serialize`: it would be written as null, which the reader refuses, and the next
// start would read the defaults.
std::expected<void, SettingsError> save_settings(shell::App& app,
                                                 const models::StoredAppSettings& settings);
// The display text of a stale save: the page reads the settings again and applies its change.
inline constexpr const char* STALE_SETTINGS = "The settings changed since they were read";
// The refusal of a page's save that names no revision: it was not built on settings the page read
// and would go over every change that landed since, the account's words included.
inline constexpr const char* NO_REVISION =
    "The save names no revision of the settings it was built on; read them again and save over "
    "that";

// The settings as the pages read them (a record from load_settings, the account's vocabulary in
// it) as a short text: equal records give equal texts, any change another one. A page names the
// revision it read when it saves, so that a save built on an older copy is refused instead of
// undoing what landed since: a term added to the words, a switch turned in another window.
std::string revision_of(const models::StoredAppSettings& settings);

struct PublicSave {
  bool vocabulary_changed = false;  // the words document took the pages' vocabulary
};

// Saves a record from the pages: keeps the stored microphone choice and writes a changed
// vocabulary to the account's words document (marked dirty) before the settings. The save is
// refused as `Stale` unless the settings and the words' vocabulary are still `revision` (the one
// the page read), checked under the words lock. A vocabulary change needs the words file: one that
// cannot be read fails the save with a text naming it.
std::expected<PublicSave, SettingsError> save_public_settings(
    shell::App& app, const models::PublicAppSettings& settings, std::string_view revision);
// Pins the microphone by name; none, or a text that is blank after trimming, follows the default.
std::expected<void, SettingsError> set_input_device(shell::App& app,
                                                    std::optional<std::string> device);
// Start-up move of a vocabulary that older versions kept in the settings store into the legacy
// vocabulary file of `data_root`. Must run before any other settings access of the process.
void hoist_legacy_vocabulary(shell::App& app, const std::filesystem::path& data_root);

}  // namespace tarnwick::storage::settings
