/*
 * Reads single keys from the app's settings store: open fetches the store by its file name on
 * every call, value looks a key up, and text keeps only string values. Failing to open is reported
 * as an absent value.
 */
#include "storage/settings_store.h"

#include "shell/app.h"
#include "storage/settings.h"

namespace tarnwick::storage::settings_store {

std::expected<std::shared_ptr<shell::Store>, std::string> open(shell::App& app) {
  return app.stores().get(settings::STORE_FILE);
}

std::optional<nlohmann::json> value(shell::App& app, std::string_view key) {
  const auto store = open(app);
  if (!store) return std::nullopt;
  return (*store)->get(key);
}

std::optional<std::string> text(shell::App& app, std::string_view key) {
  auto found = value(app, key);
  if (!found || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace tarnwick::storage::settings_store
