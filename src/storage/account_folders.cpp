#include "storage/account_folders.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "base/log.h"
#include "crypto/digest.h"
#include "shell/app.h"
#include "storage/account_storage.h"

namespace tarnwick::storage::account_folders {

namespace {

namespace fs = std::filesystem;

bool is_within(const fs::path& inner, const fs::path& folder) {
  const auto normal_inner = inner.lexically_normal();
  const auto normal_folder = folder.lexically_normal();
  const auto [folder_end, inner_end] = std::mismatch(normal_folder.begin(), normal_folder.end(),
                                                     normal_inner.begin(), normal_inner.end());
  // A trailing separator shows up as one last empty component.
  return folder_end == normal_folder.end() || folder_end->empty();
}

void remove_folder(const fs::path& folder) {
  // Moved out of the account's place first: should the removal stop half-way, nothing left is
  // found under the account again, where its recordings would be taken up and sent.
  std::error_code failure;
  auto doomed = folder;
  doomed += ".deleted-" + crypto::random_uuid_v4();
  fs::rename(folder, doomed, failure);
  if (failure) doomed = folder;  // not there, or it cannot move: removed where it is
  fs::remove_all(doomed, failure);
  if (failure) {
    log::warn(LOG_TARGET, "failed to remove local account data at \"{}\": {}", doomed.string(),
              failure.message());
  }
}

}  // namespace

void remove_once_released(shell::App& app, fs::path folder) {
  if (auto folders = app.state<AccountStorage>().released_account_folders.lock()) {
    (*folders)->push_back(std::move(folder));
  }
}

void remove_released(shell::App& app, const std::optional<fs::path>& database_folder) {
  std::vector<fs::path> folders;
  if (auto marked = app.state<AccountStorage>().released_account_folders.lock()) {
    folders = std::exchange(**marked, {});
  }
  for (const auto& folder : folders) {
    // The account was signed in again before the move: its new history lives there now.
    if (database_folder && is_within(*database_folder, folder)) continue;
    remove_folder(folder);
  }
}

}  // namespace tarnwick::storage::account_folders
