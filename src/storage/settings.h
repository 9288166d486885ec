#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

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
  enum class Kind { Open, Serialize, Save };
  Kind kind;
  std::string reason;  // the underlying error's own text

  static SettingsError open(std::string reason) { return {Kind::Open, std::move(reason)}; }
  static SettingsError serialize(std::string reason) {
    return {Kind::Serialize, std::move(reason)};
  }
  static SettingsError save(std::string reason) { return {Kind::Save, std::move(reason)}; }
  std::string display() const;
};

// The device-wide settings live under "appSettings" in the shell's shared "settings.json" store.
// Nothing is cached here: every reader loads, so a save is seen by the next load everywhere.
// Callable from any thread; two saves racing each other can lose one side's change, which is why
// the microphone choice has its own write path.

// The stored record, with older keys migrated (and written back when that succeeded); the default
// record whenever the store cannot be opened or its content breaks the reading rules.
models::StoredAppSettings load_device_settings(shell::App& app);
// As load_device_settings, with the vocabulary of the active account's words document; also sets
// the analytics opt-out flag. Never fails.
models::StoredAppSettings load_settings(shell::App& app);
// Writes the record (vocabulary emptied) under "appSettings" and saves the store; sets the
// analytics opt-out flag once the store is open.
std::expected<void, SettingsError> save_settings(shell::App& app,
                                                 const models::StoredAppSettings& settings);
// Saves a record from the pages: keeps the stored microphone choice and writes a changed
// vocabulary to the account's words document (marked dirty) before the settings.
std::expected<void, SettingsError> save_public_settings(shell::App& app,
                                                        const models::PublicAppSettings& settings);
// Pins the microphone by name; none, or a text that is blank after trimming, follows the default.
std::expected<void, SettingsError> set_input_device(shell::App& app,
                                                    std::optional<std::string> device);
// Start-up move of a vocabulary that older versions kept in the settings store into the legacy
// vocabulary file of `data_root`. Must run before any other settings access of the process.
void hoist_legacy_vocabulary(shell::App& app, const std::filesystem::path& data_root);

}  // namespace tarnwick::storage::settings
