/*
 * Implements the history handle's error texts, its opening and its shared listeners. `open` builds
 * the handle, stores a connection from `open_connection` and upgrades the schema through
 * `with_connection`. `open_connection` loads the key, creates the folder, opens and migrates the
 * encrypted file, configures it and routes its busy naps to the turns. Listeners, the in-use
 * policy and close hooks live under listener_mutex_. A damaged file is swapped for a fresh one
 * while the connection lock is held and reported after it is released.
 */
#include "storage/db.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <stdexcept>
#include <system_error>

#include "base/file_write.h"
#include "base/log.h"
#include "base/try.h"
#include "platform/keychain.h"
#include "storage/db_encryption.h"
#include "storage/db_key.h"
#include "storage/db_quarantine.h"
#include "storage/history_connection.h"

namespace tarnwick::storage::db {

DbError DbError::keychain(std::string text) {
  DbError error(Kind::Encryption, std::move(text));
  // file_failure_ keeps its default Other, so `is_damage` and `is_passing` are both false for a
  // keychain failure.
  error.keychain_failure_ = true;
  return error;
}

db_failure::Kind DbError::file_failure() const {
  switch (kind_) {
    case Kind::Sqlite:
      // cause_ is set only by the SqliteError constructor, so it is present whenever the kind is
      // Sqlite.
      return db_failure::of_engine_code(cause_->code);
    case Kind::Encryption:
      return file_failure_;
    case Kind::Poisoned:
    case Kind::InvalidDate:
      break;
  }
  return db_failure::Kind::Other;
}

bool DbError::is_in_use() const {
  return kind_ == Kind::Sqlite && db_failure::is_in_use_code(cause_->code);
}

std::string DbError::display() const {
  switch (kind_) {
    case Kind::Sqlite:
      if (is_in_use()) return std::string(IN_USE_ERROR);
      return "database error: " + cause_->display();
    case Kind::Poisoned:
      return "database poisoned";
    case Kind::InvalidDate:
      return "invalid date: " + text_;
    case Kind::Encryption:
      return "database encryption error: " + text_;
  }
  return text_;
}

std::string DbError::debug() const {
  switch (kind_) {
    case Kind::Sqlite:
      return "Sqlite(" + cause_->debug() + ")";
    case Kind::Poisoned:
      return "Poisoned";
    case Kind::InvalidDate:
      // `{:?}` prints the text quoted and escaped.
      return fmt::format("InvalidDate({:?})", text_);
    case Kind::Encryption:
      return fmt::format("Encryption({:?})", text_);
  }
  return text_;
}

DbResult<std::shared_ptr<Database>> Database::open(const std::filesystem::path& path,
                                                   std::shared_ptr<platform::Keychain> keychain,
                                                   std::stop_token stop) {
  // The constructor is private, so the handle is built with new rather than make_shared.
  std::shared_ptr<Database> database(new Database(std::move(keychain), std::move(stop)));
  auto connection = TRY(database->open_connection(path));
  {
    // No other thread can reach the handle yet; the lock is taken only to store the connection and
    // path_.
    auto guard = database->connection_.lock();
    **guard = std::move(connection);
    database->path_ = path;
  }
  // No set-aside listener can exist yet, so a damaged file found here is returned as an error and
  // the half-built handle is dropped.
  TRY_VOID(database->init_schema());
  return database;
}

DbResult<sqlite::Connection> Database::open_connection(const std::filesystem::path& path) const {
  // The key comes first: a keychain failure is reported before the folder or file is touched.
  auto key = db_key::load_or_create_key(*keychain_, path);
  if (!key) return std::unexpected(DbError::keychain(std::move(key.error())));

  // A folder that cannot be created counts as Passing: the file was never reached and may open
  // later.
  if (auto created = file_write::create_private_folders(path.parent_path()); !created) {
    return std::unexpected(
        DbError::encryption(std::move(created.error()), db_failure::Kind::Passing));
  }

  auto connection = db_encryption::open_and_migrate(path, key->hex, key->origin, stop_);
  if (!connection) {
    return std::unexpected(
        DbError::encryption(std::move(connection.error().text), connection.error().kind));
  }
  TRY_VOID(history_connection::configure(connection->get()));
  hear_waits(*connection);
  return std::move(*connection);
}

void Database::hear_waits(sqlite::Connection& connection) const {
  // Runs on the statement's thread before each nap, letting a waiter that may not wait give up at
  // once.
  sqlite::busy_wait_of(connection)->on_wait = [this] { turns_.holder_waits_on_file(); };
}

DbError Database::held_elsewhere() {
  // Carries the engine's busy code, the same failure a file locked elsewhere gives.
  return DbError(sqlite::SqliteError{SQLITE_BUSY, "database is locked"});
}

Database::Pace Database::pace() const {
  std::shared_ptr<const InUsePolicy> policy;
  {
    std::lock_guard lock(listener_mutex_);
    // The policy is copied under the lock and used after it, so `wait_while_in_use` may replace it
    // meanwhile.
    policy = in_use_policy_;
  }
  if (!policy) return {};
  // Example: with no policy the pace is the default (may wait, engine timeout). When `may_wait`
  // says no, the pace is no waiting with a timeout of 0. Otherwise it waits, at most 250 ms per
  // try.
  if (policy->may_wait && !policy->may_wait()) return {.may_wait = false, .busy_timeout_ms = 0};
  return {.may_wait = true, .busy_timeout_ms = static_cast<int>(TRY_BUSY_TIMEOUT.count())};
}

DbResult<void> Database::reopen(const std::filesystem::path& path) {
  // Opened before the turn is taken, so a failed open leaves the current connection in use and
  // holds nobody up.
  auto connection = TRY(open_connection(path));
  // The turn is taken before the lock, the same order `with_connection` uses.
  const auto turn = turns_.take();
  auto guard = connection_.lock();
  if (!guard) return std::unexpected(DbError::poisoned());
  **guard = std::move(connection);  // the old connection closes here
  path_ = path;
  // Upgraded before the lock is released, so no operation meets the new file half-upgraded.
  return upgrade_schema((**guard).get());
}

DbResult<void> Database::init_schema() {
  return with_connection([](sqlite3* connection) { return upgrade_schema(connection); });
}

void Database::on_set_aside(SetAsideListener listener) {
  std::lock_guard lock(listener_mutex_);
  set_aside_listeners_.push_back(std::move(listener));
}

void Database::wait_while_in_use(InUseWait wait, MayWait may_wait) {
  std::lock_guard lock(listener_mutex_);
  in_use_policy_ = std::make_shared<const InUsePolicy>(
      InUsePolicy{.wait = std::move(wait), .may_wait = std::move(may_wait)});
}

void Database::on_closed(std::function<void()> hook) {
  std::lock_guard lock(listener_mutex_);
  closed_hooks_.hooks.push_back(std::move(hook));
}

Database::ClosedHooks::~ClosedHooks() {
  // closed_hooks_ is destroyed after connection_, declared later, so every hook runs with the
  // connection closed.
  for (auto& hook : hooks) hook();
}

bool Database::waited_while_in_use(const DbError& cause, int tries) const {
  std::shared_ptr<const InUsePolicy> policy;
  {
    std::lock_guard lock(listener_mutex_);
    policy = in_use_policy_;
  }
  return policy && policy->wait && policy->wait(cause, tries);
}

std::optional<Database::SetAside> Database::set_aside_damaged(sqlite::Connection& connection,
                                                              const DbError& cause) {
  {
    std::lock_guard lock(listener_mutex_);
    // With no listener nobody could tell the user, so the damaged file stays in place.
    if (set_aside_listeners_.empty()) return std::nullopt;
  }
  if (path_.empty()) return std::nullopt;
  const auto now = std::chrono::system_clock::from_time_t(now_unix_seconds());
  auto kept_at = db_quarantine::set_aside(path_, now);
  if (!kept_at) {
    log::error(LOG_TARGET, "database at {} is damaged ({}) and could not be set aside: {}",
               path_.string(), cause.display(), kept_at.error());
    return std::nullopt;
  }
  auto fresh = open_connection(path_);
  if (fresh) {
    // The fresh file is upgraded while the lock is still held, so no operation finds it without
    // its schema.
    if (auto upgraded = upgrade_schema(fresh->get()); !upgraded) {
      fresh = std::unexpected(std::move(upgraded.error()));
    }
  }
  if (!fresh) {
    // Without a fresh history the damaged one is still the best there is; its connection stayed
    // open on the file through both renames.
    log::error(LOG_TARGET, "database at {} is damaged ({}) and no fresh one could be started: {}",
               path_.string(), cause.display(), fresh.error().display());
    // The damaged file gets its name back; its connection stays in use.
    db_quarantine::put_back(path_, *kept_at);
    return std::nullopt;
  }
  // The caller's reference now names the fresh connection for the rest of this try and every later
  // operation.
  connection = std::move(*fresh);  // the damaged file's connection closes here
  ++set_aside_count_;
  return SetAside{.path = path_, .kept_at = std::move(*kept_at), .cause = cause};
}

void Database::report_set_aside(const SetAside& set_aside) const {
  std::vector<SetAsideListener> listeners;
  {
    std::lock_guard lock(listener_mutex_);
    // Listeners run on a copy outside listener_mutex_, so one may call `on_set_aside` without
    // deadlocking.
    listeners = set_aside_listeners_;
  }
  for (const auto& listener : listeners) listener(set_aside);
}

void Database::poison_for_testing() {
  // The exception leaves the operation while the guard is held, which poisons the lock; the catch
  // keeps it from going further.
  try {
    (void)with_connection(
        [](sqlite3*) -> DbResult<void> { throw std::runtime_error("fault inside an operation"); });
  } catch (const std::runtime_error&) {
  }
}

}  // namespace tarnwick::storage::db
