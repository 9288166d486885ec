#include "storage/device_settings_reader.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "base/damaged_file.h"
#include "base/json_tokens.h"
#include "shell/store.h"
#include "storage/legacy_settings.h"
#include "storage/settings.h"
#include "storage/settings_model_reader.h"

namespace tarnwick::storage::settings {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::settings";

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

}  // namespace

std::optional<DeviceSettings> read_device_settings(const shell::Store& store) {
  auto value = store.get(APP_SETTINGS_KEY).value_or(nullptr);
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) {
    keep_damaged_settings(store, "not an object");
    return std::nullopt;
  }
  // The record is read from the text as the file has it: the tree has merged a member given twice
  // and sorted the members, so it would neither refuse the one nor report problems in file order.
  const auto text = store.text(APP_SETTINGS_KEY);
  if (!text) return std::nullopt;
  auto tokens = json_tokens::tokens_from_text(*text);
  if (!tokens) {
    keep_damaged_settings(store, tokens.error());
    return std::nullopt;
  }
  const auto before = value;
  const bool migrated = legacy_settings::migrate(value);
  if (migrated) {
    tokens = json_tokens::with_changed_members(std::move(*tokens), before, value);
  }
  auto settings = models::read_stored_settings(std::move(*tokens));
  if (!settings) {
    keep_damaged_settings(store, settings.error());
    return std::nullopt;
  }
  return DeviceSettings{std::move(*settings), migrated};
}

}  // namespace tarnwick::storage::settings
