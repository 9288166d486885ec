#pragma once

#include <filesystem>
#include <memory>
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
struct AccountStorage {
  virtual ~AccountStorage() = default;

  std::shared_ptr<db::Database> db;
  // Data folders of deleted accounts, removed once the history database has left them.
  runtime::PoisoningMutex<std::vector<std::filesystem::path>> released_account_folders;
  // The recording sessions a dictation is writing or finishing with (`RecordingsInUse`).
  std::shared_ptr<recordings::RecordingsInUse> recordings_in_use =
      std::make_shared<recordings::RecordingsInUse>();

  // The data root of the signed-in account: accounts/<hash> for a real account, otherwise the app
  // data directory itself; empty when that cannot be resolved. Never fails.
  virtual std::filesystem::path active_data_root(shell::App& app) = 0;
};

}  // namespace tarnwick::storage
