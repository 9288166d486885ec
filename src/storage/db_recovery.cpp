#include "storage/db_recovery.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "base/log.h"
#include "shell/app.h"
#include "storage/db_quarantine.h"

namespace tarnwick::storage::db_recovery {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view DIALOG_TITLE = "TarnWick";
constexpr std::string_view DIALOG_BUTTON = "Open TarnWick";

// A history set aside at an earlier start-up and still kept next to `path`. Its recordings are
// still in the recordings folder, and the database opened since references none of them.
std::optional<fs::path> kept_history(const fs::path& path) {
  const auto prefix =
      fs::path(path).replace_extension(db_quarantine::EXTENSION).filename().string();
  std::error_code error;
  fs::directory_iterator entries(path.parent_path(), error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    if (entries->path().filename().string().starts_with(prefix)) return entries->path();
  }
  return std::nullopt;
}

void remember_quarantine(shell::App& app, const fs::path& kept_at) {
  app.manage(std::make_shared<QuarantinedHistory>(QuarantinedHistory{kept_at}));
}

std::string dialog_message(const fs::path& quarantined) {
  return fmt::format(
      "Your transcript history could not be opened, so TarnWick has started fresh. Nothing was "
      "deleted \u2014 "
      "your previous history file was kept at:\n\n{}\n\nIf you did not expect this, contact "
      "support and "
      "include this path.",
      quarantined.string());
}

void tell_user(shell::App& app, const fs::path& path, const db::DbError& cause,
               const fs::path& quarantined) {
  log::error(LOG_TARGET, "database at {} was unreadable ({}); quarantined to {}", path.string(),
             cause.display(), quarantined.string());
  remember_quarantine(app, quarantined);
  app.dialogs().show_message({.level = shell::MessageLevel::Warning,
                              .title = std::string(DIALOG_TITLE),
                              .message = dialog_message(quarantined),
                              .button = std::string(DIALOG_BUTTON)});
}

// Damage met later in the run is handled as damage met now: the handle sets the file aside and
// starts afresh, and the user is told the same way.
std::shared_ptr<db::Database> watched(shell::App& app, std::shared_ptr<db::Database> database) {
  database->on_set_aside([&app](const db::Database::SetAside& set_aside) {
    tell_user(app, set_aside.path, set_aside.cause, set_aside.kept_at);
  });
  return database;
}

// After `first`, the failure of `open` on the history at `path`: a damaged file is moved aside,
// `open` tried again on the fresh history started in its place and the user told where the old
// one is. Any other failure, or nothing but a regular file at the path, gives `first` back
// untouched.
template <typename Open>
std::invoke_result_t<Open> set_aside_and_open_again(shell::App& app, const fs::path& path,
                                                    const db::DbError& first, Open open) {
  // Only damage is known to be there for good. Without its key nothing is known about the file,
  // and one held by another program (a copy of this one that has not ended yet) or out of reach
  // for a moment is whole: moving either aside would cut the user off from a history that opens
  // fine once the keychain answers or the file is free.
  if (!first.is_damage()) return std::unexpected(first);
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::unexpected(first);

  const auto quarantined = db_quarantine::set_aside(path, app.clock().utc_now());
  if (!quarantined) return std::unexpected(first);

  auto fresh = open();
  if (!fresh) {
    log::error(LOG_TARGET, "database at {} was unreadable ({}); quarantined to {}", path.string(),
               first.display(), quarantined->string());
    return fresh;
  }
  tell_user(app, path, first, *quarantined);
  return fresh;
}

}  // namespace

std::expected<std::shared_ptr<db::Database>, db::DbError> open_and_notify(shell::App& app,
                                                                          const fs::path& path) {
  auto keychain = app.platform().keychain;
  // A quit ends the open's wait on a history held elsewhere, as it ends the later operations'.
  const auto stop = app.shutdown_token();
  auto opened = db::Database::open(path, keychain, stop);
  if (opened) {
    if (const auto kept = kept_history(path)) remember_quarantine(app, *kept);
    return watched(app, std::move(*opened));
  }
  auto fresh = set_aside_and_open_again(app, path, opened.error(),
                                        [&] { return db::Database::open(path, keychain, stop); });
  if (!fresh) return fresh;
  return watched(app, std::move(*fresh));
}

std::expected<void, db::DbError> reopen_and_notify(shell::App& app, db::Database& database,
                                                   const fs::path& path) {
  auto reopened = database.reopen(path);
  if (reopened) return reopened;
  return set_aside_and_open_again(app, path, reopened.error(),
                                  [&] { return database.reopen(path); });
}

}  // namespace tarnwick::storage::db_recovery
