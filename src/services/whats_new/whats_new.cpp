#include "services/whats_new/whats_new.h"

#include <fmt/format.h>

#include "base/log.h"
#include "services/onboarding.h"
#include "services/whats_new/release_notes.h"
#include "services/window_placement.h"
#include "shell/app.h"
#include "storage/settings_store.h"

namespace tarnwick::services::whats_new {

namespace {

// An optional text as a log line shows it: Some("0.5.4") or None.
std::string debug_text(const std::optional<std::string>& text) {
  return text ? fmt::format("Some(\"{}\")", *text) : std::string("None");
}

void warn_no_notes(std::string_view running, const std::optional<std::string>& since) {
  log::warn(LOG_TARGET,
            "no release notes found for v{} (since {}) \u2014 skipping what's-new window", running,
            debug_text(since));
}

}  // namespace

std::string running_version(shell::App& app) { return app.config().package.version.to_string(); }

std::optional<std::string> last_seen_version(shell::App& app) {
  return storage::settings_store::text(app, LAST_SEEN_KEY);
}

std::expected<void, std::string> save_last_seen_version(shell::App& app, std::string_view version) {
  auto store = storage::settings_store::open(app);
  if (!store) return std::unexpected("failed to open settings store: " + store.error());
  (*store)->set(LAST_SEEN_KEY, std::string(version));
  if (auto saved = (*store)->save(); !saved) {
    return std::unexpected("failed to save lastSeenVersion: " + saved.error());
  }
  return {};
}

shell::WindowConfig window_config() {
  return shell::WindowConfig{
      .label = std::string(WINDOW_LABEL),
      .title = "What's New in TarnWick",
      .url = "index.html?window=whats-new",
      .width = 640,
      .height = 760,
      .visible = true,
      .focus = true,
      .resizable = false,
      // The page draws its own panel and drag area.
      .decorations = false,
      .transparent = true,
      .always_on_top = false,
  };
}

std::expected<void, std::string> show_whats_new_window(shell::App& app) {
  return window_placement::show_or_create(app, window_config());
}

std::expected<void, std::string> show_whats_new_window_if_needed(shell::App& app) {
  const bool completed = onboarding::is_completed(app);
  const auto stored = last_seen_version(app);
  const auto running = running_version(app);
  if (!completed) return {};
  if (!stored) {
    if (auto seeded = save_last_seen_version(app, running); !seeded) {
      log::error(LOG_TARGET, "failed to seed lastSeenVersion: {}", seeded.error());
    }
    return {};
  }
  if (*stored == running) return {};
  if (!parse_release_notes(stored, running).empty()) return show_whats_new_window(app);
  warn_no_notes(running, stored);
  if (auto saved = save_last_seen_version(app, running); !saved) {
    log::error(LOG_TARGET, "failed to save lastSeenVersion after empty notes: {}", saved.error());
  }
  return {};
}

std::expected<void, std::string> show_whats_new_window_if_needed_forced(
    shell::App& app, const std::optional<std::string>& previous, std::string_view running) {
  if (!parse_release_notes(previous, running).empty()) return show_whats_new_window(app);
  warn_no_notes(running, previous);
  return {};
}

std::expected<void, std::string> dismiss_whats_new(shell::App& app) {
  if (auto saved = save_last_seen_version(app, running_version(app)); !saved) return saved;
  app.windows().close(WINDOW_LABEL);
  return {};
}

}  // namespace tarnwick::services::whats_new
