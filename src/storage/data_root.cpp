/*
 * Readies the app's folders at start-up. `require_usable` refuses empty or relative paths.
 * `tighten` clears the group and other mode bits of the app folder itself. `sweep` removes
 * temporary files of unfinished saves from both folders. Each outcome is logged or skipped, never
 * returned, so start-up goes on whatever happens here.
 */
#include "storage/data_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/file_write.h"
#include "base/log.h"

namespace tarnwick::storage::data_root {

namespace {

constexpr mode_t OTHERS_BITS = S_IRWXG | S_IRWXO;

// Only the folder itself: a link is not followed, and a folder of another user is not ours to
// change.
void tighten(const std::filesystem::path& folder) {
  struct stat metadata {};
  // `lstat` judges a link as itself, which then fails S_ISDIR. A folder with no group or other
  // bits already needs no change, so nothing is logged for it.
  if (::lstat(folder.c_str(), &metadata) != 0 || !S_ISDIR(metadata.st_mode) ||
      metadata.st_uid != ::geteuid() || (metadata.st_mode & OTHERS_BITS) == 0) {
    return;
  }
  // Keeps the user bits and the setuid, setgid and sticky bits: mode 0755 becomes 0700 and 02775
  // becomes 02700.
  const mode_t tightened = metadata.st_mode & 07777 & ~OTHERS_BITS;
  if (::chmod(folder.c_str(), tightened) != 0) {
    log::warn(LOG_TARGET, "could not make {} private: {}", folder.string(),
              std::generic_category().message(errno));
    return;
  }
  log::info(LOG_TARGET, "made {} private (mode {:o} was {:o})", folder.string(), tightened,
            metadata.st_mode & 07777);
}

void sweep(const std::filesystem::path& folder) {
  for (const auto& removed : file_write::sweep_temporaries(folder)) {
    log::info(LOG_TARGET, "removed the temporary file of an unfinished save: {}", removed.string());
  }
}

}  // namespace

std::expected<void, std::string> require_usable(const std::filesystem::path& data_root) {
  if (data_root.empty() || data_root.is_relative()) {
    return std::unexpected(std::string(UNAVAILABLE));
  }
  return {};
}

void tidy_at_start(const std::filesystem::path& app_data_dir,
                   const std::filesystem::path& data_root) {
  if (!require_usable(app_data_dir)) return;
  tighten(app_data_dir);
  sweep(app_data_dir);
  // The data root is swept only when it differs from the app folder, which was already swept
  // above.
  if (require_usable(data_root) && data_root != app_data_dir) sweep(data_root);
}

}  // namespace tarnwick::storage::data_root
