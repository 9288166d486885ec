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
constexpr std::string_view QUIT_BUTTON = "Quit TarnWick";
// What start-up and the work of a running app say alike of a history in use.
constexpr std::string_view IN_USE_LEAD =
    "Your transcript history is in use by another program or cannot be read right now, so "
    "TarnWick is waiting for it";
static_assert(IN_USE_WAITING.starts_with(IN_USE_LEAD));

std::string notice_message(const fs::path& path) {
  return fmt::format(
      "{} and will open it as soon as it is free. Nothing was moved or deleted \u2014 your "
      "history file stays at:\n\n{}",
      IN_USE_LEAD, path.string());
}

std::string given_up_message(const fs::path& path) {
  return fmt::format(
      "Your transcript history is still in use by another program or cannot be read after {} "
      "minutes, so TarnWick stops waiting for it and quits. Nothing was moved or deleted \u2014 "
      "your history file stays at:\n\n{}\n\nClose the program that holds it and start "
      "TarnWick again.",
      std::chrono::duration_cast<std::chrono::minutes>(MAX_WAIT).count(), path.string());
}

// Gives the outcome that ends the wait, or none when the app shut down first or `wanted` said no.
std::optional<Opened> wait_and_try(shell::App& app, const fs::path& path,
                                   const std::function<bool()>& wanted = nullptr) {
  auto& clock = app.clock();
  const auto stop = app.shutdown_token();
  const auto began = clock.now();
  runtime::Clock::Duration delay = FIRST_DELAY;
  for (;;) {
    if (!clock.sleep_for(delay, stop)) return std::nullopt;
    if (wanted && !wanted()) return std::nullopt;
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
  // Until the history opens nothing else of the app exists, the tray included: the notice is where
  // the user can quit. Dismissed, it keeps waiting.
  app.dialogs().show_confirm({.title = std::string(NOTICE_TITLE),
                              .message = notice_message(path),
                              .ok_label = std::string(QUIT_BUTTON),
                              .cancel_label = std::string(NOTICE_BUTTON)},
                             [&app](bool quit) {
                               if (quit) app.request_exit();
                             });
  // A shut-down runtime refuses the job: the app is ending, and nobody waits for the history.
  (void)app.runtime().spawn_blocking([&app, path, done = std::move(done)]() mutable {
    auto outcome = wait_and_try(app, path);
    if (!outcome) return;
    if (*outcome || !outcome->error().is_passing()) {
      done(std::move(*outcome));
      return;
    }
    // Given up on: the user, told at first that the app waits, learns that it no longer does
    // before it ends.
    app.dialogs().show_message({.level = shell::MessageLevel::Error,
                                .title = std::string(NOTICE_TITLE),
                                .message = given_up_message(path),
                                .button = std::string(NOTICE_BUTTON)},
                               [done = std::move(done), outcome = std::move(*outcome)](
                                   std::string) mutable { done(std::move(outcome)); });
  });
}

void open_for_account_once_free(shell::App& app, const fs::path& path, const db::DbError& cause,
                                std::function<bool()> wanted,
                                std::move_only_function<void(Opened)> done) {
  log::warn(LOG_TARGET,
            "the account's history at {} is in use or out of reach ({}); waiting for it",
            path.string(), cause.display());
  app.dialogs().show_message({.level = shell::MessageLevel::Warning,
                              .title = std::string(NOTICE_TITLE),
                              .message = notice_message(path),
                              .button = std::string(NOTICE_BUTTON)});
  (void)app.runtime().spawn_blocking(
      [&app, path, wanted = std::move(wanted), done = std::move(done)]() mutable {
        if (auto outcome = wait_and_try(app, path, wanted)) done(std::move(*outcome));
      });
}

void wait_while_in_use(shell::App& app, db::Database& database, std::function<void()> notice) {
  database.wait_while_in_use(
      [&app, notice = std::move(notice)](const db::DbError& cause, int tries) {
        if (tries > MAX_TRIES) {
          log::error(LOG_TARGET, "the history is still in use after {} tries ({}); giving up",
                     MAX_TRIES, cause.debug());
          return false;
        }
        if (tries == 1) {
          log::warn(LOG_TARGET, "the history is in use ({}); waiting for it", cause.debug());
          if (notice) notice();
        }
        return app.clock().sleep_for(RETRY_DELAY, app.shutdown_token());
      },
      // The main thread answers the pages and hears a quit: it never waits.
      [&app] { return !app.loop().is_current(); });
}

}  // namespace tarnwick::storage::db_wait
