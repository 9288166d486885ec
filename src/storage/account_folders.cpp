#include "storage/account_folders.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/log.h"
#include "crypto/digest.h"
#include "shell/app.h"
#include "storage/account_scope.h"
#include "storage/account_storage.h"
#include "storage/db.h"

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

// What a folder moved aside for removal has after its account's folder name.
constexpr std::string_view MOVED_ASIDE = ".deleted-";

void remove_logged(const fs::path& doomed) {
  std::error_code failure;
  fs::remove_all(doomed, failure);
  if (failure) {
    log::warn(LOG_TARGET, "failed to remove local account data at \"{}\": {}", doomed.string(),
              failure.message());
  }
}

void remove_folder(const fs::path& folder) {
  // Moved out of the account's place first: should the removal stop half-way, nothing left is
  // found under the account again, where its recordings would be taken up and sent; the next
  // start removes what is left (remove_left_behind).
  std::error_code failure;
  auto doomed = folder;
  doomed += std::string(MOVED_ASIDE) + crypto::random_uuid_v4();
  fs::rename(folder, doomed, failure);
  if (failure) doomed = folder;  // not there, or it cannot move: removed where it is
  remove_logged(doomed);
}

// "<account>.deleted-<id>", both parts there; a link under such a name is none of the removal's.
bool moved_aside(const fs::directory_entry& entry) {
  const auto name = entry.path().filename().string();
  const auto at = name.find(MOVED_ASIDE);
  std::error_code ignored;
  return at != std::string::npos && at > 0 && at + MOVED_ASIDE.size() < name.size() &&
         entry.is_directory(ignored) && !entry.is_symlink(ignored);
}

}  // namespace

void remove_once_released(shell::App& app, fs::path folder) {
  if (auto folders = app.state<AccountStorage>().released_account_folders.lock()) {
    (*folders)->push_back(std::move(folder));
  }
}

void remove_released(shell::App& app, const std::optional<fs::path>& database_folder,
                     std::shared_ptr<db::Database> replaced) {
  std::vector<fs::path> folders;
  if (auto marked = app.state<AccountStorage>().released_account_folders.lock()) {
    folders = std::exchange(**marked, {});
  }
  // The account was signed in again before the move: its new history lives there now.
  if (database_folder) {
    std::erase_if(folders,
                  [&](const fs::path& folder) { return is_within(*database_folder, folder); });
  }
  if (folders.empty()) return;
  auto remove_all = [folders = std::move(folders)] {
    for (const auto& folder : folders) remove_folder(folder);
  };
  if (!replaced) {
    remove_all();
    return;
  }
  // Work begun under the deleted account may still write there; the folder goes after it ended,
  // on the thread that let go of its history last (the app may be ending by then).
  replaced->on_closed(std::move(remove_all));
}

void remove_left_behind(const fs::path& app_data_dir) {
  std::error_code failure;
  std::vector<fs::path> left;
  for (fs::directory_iterator entries(app_data_dir / account_scope::ACCOUNTS_FOLDER, failure), end;
       !failure && entries != end; entries.increment(failure)) {
    if (moved_aside(*entries)) left.push_back(entries->path());
  }
  for (const auto& folder : left) {
    log::info(LOG_TARGET, "removing local account data left from an earlier removal at \"{}\"",
              folder.string());
    remove_logged(folder);
  }
}

}  // namespace tarnwick::storage::account_folders
