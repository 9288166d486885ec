/*
 * Creates, refreshes and removes the menu bar tray item. create loads and validates the icon,
 * registers the menu and click handlers, creates the item and applies the icon; a background task
 * applies the icon again half a second later. A left-click toggles the main window and a
 * right-click opens the context menu, and on a desktop without a tray the main window is shown
 * instead. teardown removes the item on the main loop, posting the work there and waiting when it
 * is called from another thread.
 */
#include "tray/tray.h"

#include <cassert>
#include <chrono>

#include "base/log.h"
#include "main_window/ui_hooks.h"
#include "runtime/channel.h"
#include "shell/app.h"
#include "tray/icon.h"

namespace tarnwick::tray {

namespace {

constexpr std::chrono::milliseconds ICON_REFRESH_DELAY{500};

void handle_click(shell::App& app, const shell::TrayEvent& event) {
  // Only the button's release acts, so one click toggles the window once rather than on both press
  // and release.
  if (event.kind != shell::TrayEvent::Kind::Click || event.state != shell::MouseButtonState::Up) {
    return;
  }
  if (event.button == shell::MouseButton::Left) {
    log::info(LOG_TARGET, "tray left-click: toggling main window");
    ui_hooks::ui_hooks_of(app).toggle_main(app);
  } else if (event.button == shell::MouseButton::Right) {
    log::info(LOG_TARGET, "tray right-click: opening context menu");
    show_tray_context_menu(app);
  }
}

// Some desktops only take the icon once the item is on screen: it is applied a second time
// shortly after start.
void refresh_icon_later(shell::App& app) {
  app.runtime().spawn([&app] {
    // A false return means shutdown cut the wait short, so the refresh is dropped.
    if (!app.clock().sleep_for(ICON_REFRESH_DELAY, app.shutdown_token())) return;
    auto icon = load_tray_icon(app);
    if (!icon) {
      log::warn(LOG_TARGET, "tray icon refresh skipped: {}", icon.error());
      return;
    }
    // The item can be gone by now if teardown removed it during the wait.
    auto tray = app.trays().get(TRAY_ID);
    if (!tray) {
      log::warn(LOG_TARGET, "tray icon refresh skipped: tray not found");
      return;
    }
    if (auto applied = apply_tray_icon(*tray, *icon); !applied) {
      log::warn(LOG_TARGET, "tray icon refresh failed: {}", applied.error());
      return;
    }
    log_tray_rect(*tray, "menu bar tray icon refreshed");
  });
}

}  // namespace

std::expected<void, std::string> create(shell::App& app) {
  auto icon = load_tray_icon(app);
  if (!icon) return std::unexpected(icon.error());
  // Checked before any handler is registered or item created, so an unusable icon leaves nothing
  // behind.
  if (auto valid = validate_tray_icon(*icon); !valid) return valid;
  app.trays().on_menu_event([&app](std::string_view item_id) { handle_menu_event(app, item_id); });
  auto tray =
      app.trays().create(std::string(TRAY_ID), std::string(TOOLTIP),
                         [&app](const shell::TrayEvent& event) { handle_click(app, event); });
  if (!tray) return std::unexpected(tray.error());
  (*tray)->on_unavailable([&app] {
    // Without the item the main window is the only way into the app, except for a new user: the
    // setup wizard greets them, and its end (or its closing) shows the main window. Shown beside
    // the wizard, the signed-out main window would greet them a second time, as a returning user.
    if (ui_hooks::setup_wizard_due(app)) {
      log::info(LOG_TARGET, "no tray on this desktop: the setup wizard leads to the main window");
      return;
    }
    log::info(LOG_TARGET, "no tray on this desktop: showing the main window");
    ui_hooks::ui_hooks_of(app).show_main(app);
  });
  // A failed apply returns its error but leaves the item created and its handlers registered.
  if (auto applied = apply_tray_icon(**tray, *icon); !applied) return applied;
  log_tray_rect(**tray, "menu bar tray icon ready");
  refresh_icon_later(app);
  return {};
}

bool item_shown(shell::App& app) {
  auto tray = app.trays().get(TRAY_ID);
  // False both when there is no item and when the desktop reported it unavailable.
  return tray && !tray->unavailable();
}

std::expected<void, std::string> apply_tray_icon(shell::TrayIcon& tray,
                                                 const shell::TrayImage& icon) {
  if (auto valid = validate_tray_icon(icon); !valid) return valid;
  // The template form is tried first; if the desktop refuses it, the same picture is set as a
  // plain image.
  auto applied = tray.set_icon(icon, /*as_template=*/true);
  if (applied) return applied;
  log::warn(LOG_TARGET, "template tray icon failed ({}), retrying without template",
            applied.error());
  return tray.set_icon(icon, /*as_template=*/false);
}

void log_tray_rect(const shell::TrayIcon& tray, std::string_view label) {
  const auto rect = tray.rect();
  // The rect has three outcomes: an error, not known yet, or a known position and size.
  if (!rect) {
    log::warn(LOG_TARGET, "{} rect unavailable: {}", label, rect.error());
  } else if (!*rect) {
    log::info(LOG_TARGET, "{} (rect not available yet)", label);
  } else {
    const auto& known = **rect;
    // Doubled braces print literal braces in fmt.
    log::info(LOG_TARGET, "{} ({}x{} at PhysicalPosition {{ x: {}, y: {} }})", label, known.width,
              known.height, known.x, known.y);
  }
}

void teardown(shell::App& app) {
  // On the main loop the work runs at once, because posting there and then waiting would block the
  // loop on itself.
  if (app.loop().is_current()) {
    teardown_on_main_thread(app);
    return;
  }
  auto [sender, receiver] = runtime::OneShot<bool>::make();
  auto posted = app.loop().post([&app, sender = std::move(sender)]() mutable {
    teardown_on_main_thread(app);
    sender.send(true);
  });
  if (!posted) {
    log::warn(LOG_TARGET, "tray teardown: failed to dispatch to main thread");
    return;
  }
  // The wait only reports its outcome; the caller goes on either way.
  if (!receiver.recv()) log::warn(LOG_TARGET, "tray teardown: timed out waiting for main thread");
}

void teardown_on_main_thread(shell::App& app) {
  assert(app.loop().is_current());
  auto tray = app.trays().get(TRAY_ID);
  if (!tray) {
    log::debug(LOG_TARGET, "tray teardown: no tray icon found");
    return;
  }
  log::info(LOG_TARGET, "removing menu bar tray icon");
  // Hidden first, then dropped from the app's trays so that get(TRAY_ID) no longer finds it.
  tray->set_visible(false);
  app.trays().remove(TRAY_ID);
}

}  // namespace tarnwick::tray
