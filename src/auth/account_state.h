#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "auth/session.h"
#include "runtime/fifo_mutex.h"
#include "runtime/poisoning_mutex.h"
#include "storage/account_storage.h"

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
  std::atomic<uint32_t> active_dictations{0};
  std::atomic<bool> account_scope_pending{false};
  // Held from a keychain access of the saved session to the cache update that follows it, so a
  // load racing a save or a clear cannot leave the cache holding what the keychain no longer does.
  std::mutex session_io;
  // Held across a history re-open and the recording of its outcome.
  std::mutex account_scope_io;
  // The last re-open failed: the history database is still under an earlier account's root.
  std::atomic<bool> account_scope_failed{false};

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

// Held while a dictation, a transcript retry or resume, or an AI text action runs: an account
// change meanwhile waits, and the last scope to end applies it. Must not outlive the app.
class DictationScope {
 public:
  explicit DictationScope(shell::App& app);
  DictationScope(const DictationScope&) = delete;
  DictationScope& operator=(const DictationScope&) = delete;
  ~DictationScope();

 private:
  shell::App& app_;
};

// The deferring side of DictationScope: applies the account scope now when no scope is alive,
// otherwise leaves it to the last scope to end. Call after the saved session changed.
void apply_account_scope_when_idle(shell::App& app);

}  // namespace tarnwick::auth
