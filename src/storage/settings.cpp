#include "storage/settings.h"

#include <fmt/format.h>

#include <utility>

#include "auth/api.h"
#include "auth/session.h"
#include "base/log.h"
#include "bindings/json_tokens.h"
#include "shell/app.h"
#include "shell/store.h"
#include "storage/damaged_file.h"
#include "storage/legacy_settings.h"
#include "storage/settings_model_reader.h"
#include "storage/vocabulary.h"
#include "storage/words.h"
#include "text/unicode.h"

namespace tarnwick::storage::settings {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::settings";

struct DeviceSettings {
  models::StoredAppSettings settings;
  bool migrated = false;  // older keys were rewritten; the store still holds them
};

// The defaults stand in for a stored record that cannot be read, and the next save of the
// settings replaces it: the file is kept aside first. The record was read from the file as
// opened, which another owner of the store may have saved over since.
void keep_damaged_settings(const shell::Store& store, std::string_view problem) {
  const auto warning = fmt::format("\"{}\" in {} cannot be read ({}); using the default settings",
                                   APP_SETTINGS_KEY, store.path().string(), problem);
  if (store.opened_text().empty()) {
    damaged_file::keep_copy(store.path(), LOG_TARGET, warning);
  } else {
    damaged_file::keep_copy_of(store.path(), store.opened_text(), LOG_TARGET, warning);
  }
}

// The stored record as read, without writing anything back; none when the store cannot be opened
// or "appSettings" breaks the reading rules.
std::optional<DeviceSettings> read_device_settings(shell::App& app) {
  auto store = app.stores().get(STORE_FILE);
  if (!store) return std::nullopt;
  auto value = (*store)->get(APP_SETTINGS_KEY).value_or(nullptr);
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) {
    keep_damaged_settings(**store, "not an object");
    return std::nullopt;
  }
  // The record is read from the text as the file has it: the tree has merged a member given twice
  // and sorted the members, so it would neither refuse the one nor report problems in file order.
  const auto text = (*store)->text(APP_SETTINGS_KEY);
  if (!text) return std::nullopt;
  auto tokens = bindings::json_tokens::tokens_from_text(*text);
  if (!tokens) {
    keep_damaged_settings(**store, tokens.error());
    return std::nullopt;
  }
  const auto before = value;
  const bool migrated = legacy_settings::migrate(value);
  if (migrated) {
    tokens = bindings::json_tokens::with_changed_members(std::move(*tokens), before, value);
  }
  auto settings = models::read_stored_settings(std::move(*tokens));
  if (!settings) {
    keep_damaged_settings(**store, settings.error());
    return std::nullopt;
  }
  return DeviceSettings{std::move(*settings), migrated};
}

void set_analytics_opt_out(const models::AppSettingsFields& settings) {
  auth::api::ANALYTICS_OPT_OUT.store(!settings.analytics_enabled, std::memory_order_relaxed);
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
  }
  return reason;
}

models::StoredAppSettings load_device_settings(shell::App& app) {
  auto device = read_device_settings(app);
  if (!device) return {};
  // The outcome does not matter here: the next successful save writes the migrated form anyway.
  if (device->migrated) (void)save_settings(app, device->settings);
  return std::move(device->settings);
}

models::StoredAppSettings load_settings(shell::App& app) {
  auto settings = load_device_settings(app);
  // Without an app data directory there is no account folder to read words from.
  if (const auto root = auth::session::active_data_root(app); !root.empty()) {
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

std::expected<void, SettingsError> save_public_settings(shell::App& app,
                                                        const models::PublicAppSettings& settings) {
  const auto merged = load_settings(app).merge_from_public(settings);
  if (const auto root = auth::session::active_data_root(app); !root.empty()) {
    // Under the words lock, so a words save or sync landing meanwhile is neither lost nor undone.
    auto written = words::update_account_words(root, [&merged](words::WordsDoc& doc) {
      if (merged.vocabulary == doc.vocabulary) return false;
      doc.vocabulary = merged.vocabulary;
      doc.dirty = true;
      return true;
    });
    // The settings file never keeps the vocabulary: losing this write would lose the change.
    if (!written) return std::unexpected(SettingsError::save(written.error()));
  }
  return save_settings(app, merged);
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
  auto device = read_device_settings(app);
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
