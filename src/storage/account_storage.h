#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "runtime/poisoning_mutex.h"
#include "storage/recordings_in_use.h"

namespace tarnwick::storage::db {
class Database;
}
namespace tarnwick::shell {
class App;
}

namespace tarnwick::storage {

// What the account-scoped storage needs of the signed-in account: its history database, the data
// root it stores under and the folders of deleted accounts waiting for removal. The account's
// state extends it and is registered under this type as well, so storage never reaches the
// session itself. Thread-safe: each field carries its own lock.
//
// An account change puts the new account's history in place at once; work that began under the
// previous account keeps the handle it took (a DictationScope holds it) and finishes on that
// history, which closes with its last holder. So no job that starts after the change can reach the
// previous account's history, and none that began before it writes into the new one.
struct AccountStorage {
  virtual ~AccountStorage() = default;

  // The history of the signed-in account; null while none is open for it (an account change
  // waits for a history that another program holds, or could not open it).
  std::shared_ptr<db::Database> db() const;
  // The data root `db()` was opened under.
  std::filesystem::path db_root() const;
  // The history open under `data_root`: the signed-in account's, or the one that work begun under
  // an account signed out since still holds; null when none is open there. For work that carries
  // the data root it began under.
  std::shared_ptr<db::Database> db_under(const std::filesystem::path& data_root) const;
  // Makes `history`, opened under `data_root` (null: none open yet), the signed-in account's
  // history and gives the one it replaces, which stays reachable through `db_under` for as long as
  // anyone holds it.
  std::shared_ptr<db::Database> replace_db(std::shared_ptr<db::Database> history,
                                           std::filesystem::path data_root);

  // Data folders of deleted accounts, removed once the history database has left them.
  runtime::PoisoningMutex<std::vector<std::filesystem::path>> released_account_folders;
  // The recording sessions a dictation is writing or finishing with (`RecordingsInUse`).
  std::shared_ptr<recordings::RecordingsInUse> recordings_in_use =
      std::make_shared<recordings::RecordingsInUse>();

  // The data root of the signed-in account: accounts/<hash> for a real account, otherwise the app
  // data directory itself; empty when that cannot be resolved. Never fails.
  virtual std::filesystem::path active_data_root(shell::App& app) = 0;

 private:
  using Retired = std::pair<std::filesystem::path, std::weak_ptr<db::Database>>;

  mutable std::mutex histories_mutex_;
  // Guarded by histories_mutex_:
  std::shared_ptr<db::Database> db_;
  std::filesystem::path db_root_;
  std::vector<Retired>
      retired_;  // replaced histories; an expired one is dropped at the next change
};

}  // namespace tarnwick::storage
