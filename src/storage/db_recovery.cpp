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

namespace tarnwick::storage::db_recovery {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view DIALOG_TITLE = "TarnWick";
constexpr std::string_view DIALOG_BUTTON = "Open TarnWick";
constexpr std::string_view QUARANTINE_EXTENSION = "db.unreadable-";

std::string local_stamp(runtime::Clock& clock) {
  const std::time_t now = std::chrono::system_clock::to_time_t(clock.utc_now());
  return fmt::format("{:%Y%m%d-%H%M%S}", fmt::localtime(now));
}

bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// The first free name among <stem>.db.unreadable-<stamp>, then -1, -2, ... after the stamp.
fs::path quarantine_path(const fs::path& path, const std::string& stamp) {
  const std::string extension = std::string(QUARANTINE_EXTENSION) + stamp;
  auto candidate = fs::path(path).replace_extension(extension);
  for (int n = 1; entry_exists(candidate); ++n) {
    candidate = fs::path(path).replace_extension(fmt::format("{}-{}", extension, n));
  }
  return candidate;
}

// A history set aside at an earlier start-up and still kept next to `path`. Its recordings are
// still in the recordings folder, and the database opened since references none of them.
std::optional<fs::path> kept_history(const fs::path& path) {
  const auto prefix = fs::path(path).replace_extension(QUARANTINE_EXTENSION).filename().string();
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

}  // namespace

std::expected<std::shared_ptr<db::Database>, db::DbError> open_and_notify(shell::App& app,
                                                                          const fs::path& path) {
  auto keychain = app.platform().keychain;
  auto opened = db::Database::open(path, keychain);
  if (opened) {
    if (const auto kept = kept_history(path)) remember_quarantine(app, *kept);
    return opened;
  }
  // Without its key nothing is known about the file: moving it aside would cut the user off
  // from a history that opens fine once the keychain answers again.
  if (opened.error().is_keychain_failure()) return opened;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return opened;

  const auto quarantined = quarantine_path(path, local_stamp(app.clock()));
  fs::rename(path, quarantined, error);
  if (error) return opened;
  log::error(LOG_TARGET, "database at {} was unreadable ({}); quarantined to {}", path.string(),
             opened.error().display(), quarantined.string());

  auto fresh = db::Database::open(path, std::move(keychain));
  if (!fresh) return fresh;
  remember_quarantine(app, quarantined);
  app.dialogs().show_message({.level = shell::MessageLevel::Warning,
                              .title = std::string(DIALOG_TITLE),
                              .message = dialog_message(quarantined),
                              .button = std::string(DIALOG_BUTTON)});
  return fresh;
}

}  // namespace tarnwick::storage::db_recovery
