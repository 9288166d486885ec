#include "storage/db_wait.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "base/log.h"
#include "runtime/clock.h"
#include "shell/app.h"
#include "storage/db_recovery.h"

namespace tarnwick::storage::db_wait {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NOTICE_TITLE = "TarnWick";
constexpr std::string_view NOTICE_BUTTON = "OK";

std::string notice_message(const fs::path& path) {
  return fmt::format(
      "Your transcript history is in use by another program or cannot be read right now, so "
      "TarnWick is waiting for it and will open it as soon as it is free. Nothing was moved or "
      "deleted \u2014 your history file stays at:\n\n{}",
      path.string());
}

// Gives the outcome that ends the wait, or none when the app shut down first.
std::optional<Opened> wait_and_try(shell::App& app, const fs::path& path) {
  auto& clock = app.clock();
  const auto stop = app.shutdown_token();
  const auto began = clock.now();
  runtime::Clock::Duration delay = FIRST_DELAY;
  for (;;) {
    if (!clock.sleep_for(delay, stop)) return std::nullopt;
    auto opened = db_recovery::open_and_notify(app, path);
    if (opened || !opened.error().is_passing()) return opened;
    if (clock.now() - began >= MAX_WAIT) {
      log::error(LOG_TARGET,
                 "database at {} is still in use or out of reach ({}); left where it is",
                 path.string(), opened.error().display());
      return opened;
    }
    delay = std::min<runtime::Clock::Duration>(delay * 2, MAX_DELAY);
  }
}

}  // namespace

void open_once_free(shell::App& app, const fs::path& path, const db::DbError& cause,
                    std::move_only_function<void(Opened)> done) {
  log::warn(LOG_TARGET, "database at {} is in use or out of reach ({}); waiting for it",
            path.string(), cause.display());
  app.dialogs().show_message({.level = shell::MessageLevel::Warning,
                              .title = std::string(NOTICE_TITLE),
                              .message = notice_message(path),
                              .button = std::string(NOTICE_BUTTON)});
  // A shut-down runtime refuses the job: the app is ending, and nobody waits for the history.
  (void)app.runtime().spawn_blocking([&app, path, done = std::move(done)]() mutable {
    if (auto outcome = wait_and_try(app, path)) done(std::move(*outcome));
  });
}

}  // namespace tarnwick::storage::db_wait
