/*
 * Builds and handles the tray's right-click menu. show_tray_context_menu counts the saved
 * recordings, builds the items with context_menu and pops them up over the main window.
 * handle_menu_event acts on the chosen item's id, and opening the recordings folder runs on a
 * blocking runtime worker.
 */
#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "auth/session.h"
#include "base/log.h"
#include "dictation/app_state.h"
#include "main_window/ui_hooks.h"
#include "shell/app.h"
#include "storage/db.h"
#include "tray/quit.h"
#include "tray/tray.h"

namespace tarnwick::tray {

namespace {

// 0 when the history cannot say.
int64_t saved_recordings(shell::App& app) {
  // Before start-up has installed the dictation state there is no history to count.
  auto state = app.try_state<dictation::AppState>();
  if (!state) return 0;
  const auto db = state->db();
  if (!db) return 0;
  // A failed count also shows as 0 rather than hiding the row.
  return db->count_saved_recordings().value_or(0);
}

void open_recordings_folder(shell::App& app) {
  const auto data_root = auth::session::active_data_root(app);
  if (data_root.empty()) {
    // An unknown root would make the folder relative to wherever the process happens to run.
    log::warn(LOG_TARGET, "failed to create recordings folder: {}", "the data folder is unknown");
    return;
  }
  // Created first so the opener always has an existing folder to show, even before anything has
  // been recorded.
  const auto folder = data_root / "History" / "Recordings";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    log::warn(LOG_TARGET, "failed to create recordings folder: {}", error.message());
    return;
  }
  if (auto opened = app.platform().opener->open(folder.string()); !opened) {
    log::warn(LOG_TARGET, "failed to open recordings folder: {}", opened.error());
  }
}

}  // namespace

std::vector<shell::MenuItem> context_menu(int64_t saved_recordings) {
  // For example, 1 gives "1 saved recording" and 3 gives "3 saved recordings"; 0 takes the plural.
  const auto count_label = saved_recordings == 1
                               ? std::string("1 saved recording")
                               : fmt::format("{} saved recordings", saved_recordings);
  return {
      {"open", "Open TarnWick", true, false},
      {"saved-count", count_label, false, false},
      {"open-recordings", "Open recordings folder", true, false},
      shell::MenuItem::separator_line(),
      {"quit", "Quit TarnWick", true, false},
  };
}

void show_tray_context_menu(shell::App& app) {
  if (!app.windows().exists("main")) {
    log::warn(LOG_TARGET, "tray context menu: main window not found");
    return;
  }
  auto menu = context_menu(saved_recordings(app));
  if (auto shown = app.trays().popup_menu("main", std::move(menu)); !shown) {
    log::warn(LOG_TARGET, "tray context menu failed: {}", shown.error());
  }
}

// Ids not matched here, such as "saved-count", do nothing.
void handle_menu_event(shell::App& app, std::string_view item_id) {
  if (item_id == "open") {
    ui_hooks::ui_hooks_of(app).toggle_main(app);
  } else if (item_id == "quit") {
    request_quit(app);
  } else if (item_id == "open-recordings") {
    // The opener waits for the desktop's handler to answer: not on the main loop.
    if (!app.runtime().spawn_blocking([&app] { open_recordings_folder(app); })) {
      log::warn(LOG_TARGET, "failed to open recordings folder: {}", "the runtime is shutting down");
    }
  }
}

}  // namespace tarnwick::tray
