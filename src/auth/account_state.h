#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "auth/session.h"
#include "runtime/fifo_mutex.h"
#include "runtime/poisoning_mutex.h"
#include "storage/account_storage.h"

namespace tarnwick::storage::db {
class Database;
}
namespace tarnwick::auth::api {
class ApiClient;
}
namespace tarnwick::shell {
class App;
}

namespace tarnwick::auth {

// The account's share of the application state: the session, the history database of its data
// root and the locks that keep an account change apart from the work running under the old one.
// Registered at setup as part of the application state and reached through the app handle.
// Thread-safe: each field carries its own lock. A lock whose holder failed is poisoned for good:
// reads through it see nothing and writes are skipped.
struct AccountState : storage::AccountStorage {
  std::shared_ptr<api::ApiClient> api_client;
  runtime::PoisoningMutex<std::optional<session::AuthTokens>> auth_tokens;
  runtime::PoisoningMutex<std::optional<std::string>> auth_error;
  // Held across the network requests of a token renewal, so renewals run one at a time. Profile
  // changes hold it while they write a confirmed value into the saved session.
  runtime::FifoMutex refresh_lock;
  // Live DictationScopes: work bound to an account (a dictation, a retry, a text action).
  std::atomic<uint32_t> active_dictations{0};
  // Held from a keychain access of the saved session to the cache update that follows it, so a
  // load racing a save or a clear cannot leave the cache holding what the keychain no longer does.
  std::mutex session_io;
  // Held across the choice of the history for an account change and its installation.
  std::mutex account_scope_io;
  // Counts the account changes: a history opened for an earlier one is not put in place.
  std::atomic<uint64_t> account_changes{0};
  // The signed-in account's history waits for another program to let go of it.
  std::atomic<bool> account_history_waiting{false};
  // Readies a history just opened for this run (its waits for a history in use, what a set-aside
  // takes up again), as start-up readied the first one. Set at start-up, before the state is
  // shared.
  std::function<void(const std::shared_ptr<storage::db::Database>&)> prepare_history;

  std::filesystem::path active_data_root(shell::App& app) override;
  void set_auth_error(std::string message);
  void clear_auth_error();
  // Forgets what was worked out for the previous account; the parts of the application that
  // cache such things extend it.
  virtual void clear_identity_caches() {}
  // The hosted service turned this account's session down mid-work, after it was forgotten; the
  // parts of the application that must then stop asking for it extend it.
  virtual void session_rejected(shell::App& /*app*/) {}
};

// Held while a dictation, a transcript retry or resume, or an AI text action runs: it keeps the
// history of the account signed in when the work began open, so that the work finishes there
// however the account changes meanwhile (AccountStorage::db_under finds it by its data root).
// Must not outlive the app.
class DictationScope {
 public:
  explicit DictationScope(shell::App& app);
  DictationScope(const DictationScope&) = delete;
  DictationScope& operator=(const DictationScope&) = delete;
  ~DictationScope();

  // The history of the account signed in when the scope began; null when none was open.
  const std::shared_ptr<storage::db::Database>& history() const { return history_; }

 private:
  shell::App& app_;
  std::shared_ptr<storage::db::Database> history_;
};

}  // namespace tarnwick::auth
