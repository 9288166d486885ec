#include "storage/retention.h"

#include "shell/app.h"
#include "storage/account_storage.h"
#include "storage/db.h"

namespace tarnwick::storage::retention {

std::expected<uint64_t, std::string> apply_transcript_retention(
    shell::App& app, std::optional<uint32_t> retention_days) {
  // Keeping everything needs no database at all.
  if (!retention_days) return 0;
  auto& account = app.state<AccountStorage>();
  const auto db = account.db();
  if (!db) return std::unexpected(std::string("history database is not open"));
  std::optional<std::filesystem::path> data_root;
  // Without a resolvable root the rows are still trimmed; no file is touched.
  if (auto root = account.active_data_root(app); !root.empty()) data_root = std::move(root);
  auto deleted = db->trim_transcripts_older_than(retention_days, data_root);
  if (!deleted) return std::unexpected(deleted.error().display());
  return *deleted;
}

}  // namespace tarnwick::storage::retention
