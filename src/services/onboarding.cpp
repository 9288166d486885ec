/*
 * Keeps the setup wizard's progress in the settings store and opens or closes its window. Each
 * write opens the store, applies one change, saves, and passes the store's error text through
 * unchanged.
 */
#include "services/onboarding.h"

#include "services/window_placement.h"
#include "shell/app.h"
#include "storage/settings_store.h"

namespace tarnwick::services::onboarding {

namespace {

// Applies `change` to the store and saves it.
template <typename Change>
std::expected<void, std::string> write(shell::App& app, Change change) {
  // The store is opened anew for each write, and an open failure returns before `change` runs.
  auto store = storage::settings_store::open(app);
  if (!store) return std::unexpected(std::move(store.error()));
  change(**store);
  return (*store)->save();
}

}  // namespace

std::optional<std::string> saved_step(shell::App& app) {
  return storage::settings_store::text(app, STEP_KEY);
}

bool is_completed(shell::App& app) {
  // Compared with JSON true, so a stored string "true" or the number 1 reads as not finished.
  return storage::settings_store::value(app, COMPLETED_KEY) == nlohmann::json(true);
}

std::expected<void, std::string> mark_completed(shell::App& app) {
  return write(app, [](shell::Store& store) {
    store.set(COMPLETED_KEY, true);
    // Erased in the same save, so a finished wizard keeps no step to resume.
    store.erase(STEP_KEY);
  });
}

std::expected<void, std::string> reset(shell::App& app) {
  return write(app, [](shell::Store& store) {
    store.erase(COMPLETED_KEY);
    store.erase(STEP_KEY);
  });
}

std::expected<void, std::string> save_step(shell::App& app, std::string_view step) {
  return write(app, [step](shell::Store& store) { store.set(STEP_KEY, std::string(step)); });
}

shell::WindowConfig window_config() {
  return shell::WindowConfig{
      .label = std::string(WINDOW_LABEL),
      .title = "Welcome to TarnWick",
      .url = "index.html?window=onboarding",
      .width = 560,
      .height = 640,
      .visible = true,
      .focus = true,
      .resizable = false,
      // The page draws its own rounded panel and drag area.
      .decorations = false,
      .transparent = true,
      .always_on_top = true,
  };
}

std::expected<void, std::string> show_onboarding_window(shell::App& app) {
  return window_placement::show_or_create(app, window_config());
}

void close_onboarding_window(shell::App& app) {
  // The update's result is discarded, so the close below runs even when no such window exists.
  auto& windows = app.windows();
  (void)windows.update(WINDOW_LABEL,
                       [](shell::WindowState& window) { window.always_on_top = false; });
  windows.close(WINDOW_LABEL);
}

}  // namespace tarnwick::services::onboarding
