#include "storage/settings.h"

#include <utility>

#include "base/damaged_file.h"
#include "base/log.h"
#include "base/try.h"
#include "crypto/digest.h"
#include "shell/app.h"
#include "shell/store.h"
#include "storage/account_storage.h"
#include "storage/device_settings_reader.h"
#include "storage/settings_bounds.h"
#include "storage/vocabulary.h"
#include "storage/words.h"
#include "text/unicode.h"

namespace tarnwick::storage::settings {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::settings";

// The stored record as read, without writing anything back; none when the store cannot be opened
// or "appSettings" breaks the reading rules.
std::optional<DeviceSettings> stored_device_settings(shell::App& app) {
  auto store = app.stores().get(STORE_FILE);
  if (!store) return std::nullopt;
  return read_device_settings(**store);
}

void set_analytics_opt_out(const models::AppSettingsFields& settings) {
  ANALYTICS_OPT_OUT.store(!settings.analytics_enabled, std::memory_order_relaxed);
}

}  // namespace

std::string SettingsError::display() const {
  switch (kind) {
    case Kind::Open:
      return "Failed to open settings store: " + reason;
    case Kind::Serialize:
      return "Failed to serialize settings: " + reason;
    case Kind::Save:
      return "Failed to save settings: " + reason;
    case Kind::Stale:
      return STALE_SETTINGS;
  }
  return reason;
}

models::StoredAppSettings load_device_settings(shell::App& app) {
  auto device = stored_device_settings(app);
  if (!device) return {};
  // The outcome does not matter here: the next successful save writes the migrated form anyway.
  if (device->migrated) (void)save_settings(app, device->settings);
  return std::move(device->settings);
}

models::StoredAppSettings load_settings(shell::App& app) {
  auto settings = load_device_settings(app);
  // Without an app data directory there is no account folder to read words from.
  if (const auto root = app.state<AccountStorage>().active_data_root(app); !root.empty()) {
    settings.vocabulary = words::load_account_words(root).vocabulary;
  }
  set_analytics_opt_out(settings);
  return settings;
}

std::expected<void, SettingsError> save_settings(shell::App& app,
                                                 const models::StoredAppSettings& settings) {
  auto store = app.stores().get(STORE_FILE);
  if (!store) return std::unexpected(SettingsError::open(store.error()));
  set_analytics_opt_out(settings);
  if (!settings_bounds::all_finite(settings)) {
    return std::unexpected(SettingsError::serialize("a position is not a finite number"));
  }
  auto stored = settings;
  stored.vocabulary.clear();
  auto value = models::to_stored_json(stored);
  try {
    // The store writes the text later; a value it could not write must fail here, as a value.
    [[maybe_unused]] const auto text = value.dump();
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(SettingsError::serialize(error.what()));
  }
  (*store)->set(APP_SETTINGS_KEY, std::move(value));
  if (auto saved = (*store)->save(); !saved)
    return std::unexpected(SettingsError::save(saved.error()));
  return {};
}

std::string revision_of(const models::StoredAppSettings& settings) {
  const auto text = models::to_stored_json(settings).dump(-1, ' ', false,
                                                          nlohmann::json::error_handler_t::replace);
  return crypto::sha256_hex(text).substr(0, 16);
}

std::expected<PublicSave, SettingsError> save_public_settings(
    shell::App& app, const models::PublicAppSettings& settings, std::string_view revision) {
  const auto current = load_settings(app);
  if (revision != revision_of(current)) return std::unexpected(SettingsError::stale());
  const auto merged = current.merge_from_public(settings);
  const auto root = app.state<AccountStorage>().active_data_root(app);
  // The vocabulary the page saw is the one it sends back: nothing to write to the words, which
  // may have changed since (a save built on the older list is refused above).
  if (root.empty() || merged.vocabulary == current.vocabulary) {
    TRY_VOID(save_settings(app, merged));
    return PublicSave{};
  }
  bool stale = false;
  PublicSave outcome;
  // Under the words lock, so a words save, a review add or a sync landing meanwhile is neither
  // lost nor undone: the revision is checked again against the words as they are now.
  auto written = words::update_account_words(root, [&](words::WordsDoc& doc) {
    auto now = current;
    now.vocabulary = doc.vocabulary;
    if (revision != revision_of(now)) {
      stale = true;
      return false;
    }
    if (merged.vocabulary == doc.vocabulary) return false;
    doc.vocabulary = merged.vocabulary;
    doc.dirty = true;
    outcome.vocabulary_changed = true;
    return true;
  });
  // The settings file never keeps the vocabulary: losing this write would lose the change.
  if (!written) return std::unexpected(SettingsError::save(written.error()));
  if (stale) return std::unexpected(SettingsError::stale());
  TRY_VOID(save_settings(app, merged));
  return outcome;
}

std::expected<void, SettingsError> set_input_device(shell::App& app,
                                                    std::optional<std::string> device) {
  auto settings = load_settings(app);
  const bool blank = !device || text::unicode::trim(*device).empty();
  settings.input_device = blank ? std::nullopt : std::move(device);
  return save_settings(app, settings);
}

void hoist_legacy_vocabulary(shell::App& app, const std::filesystem::path& data_root) {
  // Read without the migration write-back: that save would empty the stored list before it is
  // safe in the vocabulary file.
  auto device = stored_device_settings(app);
  if (!device || device->settings.vocabulary.empty()) return;
  if (!vocabulary::account_vocabulary_exists(data_root)) {
    if (auto written = vocabulary::save_account_vocabulary(data_root, device->settings.vocabulary);
        !written) {
      log::warn(LOG_TARGET, "failed to move legacy vocabulary out of the settings store: {}",
                written.error());
      return;  // the list stays in the store; the next start tries again
    }
  }
  (void)save_settings(app, device->settings);
}

}  // namespace tarnwick::storage::settings
