#include "platform/install_location.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "base/unique_fd.h"
#include "crypto/digest.h"
#include "platform/app_bundle.h"

namespace tarnwick::platform {

namespace {

constexpr std::string_view ELEVATION_REASON = "TarnWick wants to install an update.";
constexpr std::uint64_t MIB = 1024 * 1024;
// Staging folders are named ".<bundle>.incoming-<8 hex digits>".
constexpr std::string_view STAGING_INFIX = ".incoming-";
constexpr std::size_t STAGING_ID_LENGTH = 8;

std::string staging_prefix(const std::filesystem::path& bundle) {
  return fmt::format(".{}{}", bundle.filename().string(), STAGING_INFIX);
}

bool is_staging_name(const std::string& name, const std::string& prefix) {
  if (!name.starts_with(prefix) || name.size() != prefix.size() + STAGING_ID_LENGTH) return false;
  return name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

// An open folder, locked for as long as it is held: a start that finds the lock taken knows a
// running install (of this process or another) owns the folder.
class FolderLock {
 public:
  // None when the folder cannot be opened or another holder has the lock.
  static std::optional<FolderLock> take(const std::filesystem::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    return FolderLock(std::move(fd));
  }

 private:
  explicit FolderLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

// The folder an update is unpacked into, locked while it exists and removed, with whatever it
// still holds (the old bundle after a swap), on every way out.
class StagingFolder {
 public:
  static std::expected<StagingFolder, std::string> create(const std::filesystem::path& bundle) {
    // A sibling, so that the final rename stays on one file system and is atomic.
    const auto path =
        bundle.parent_path() /
        (staging_prefix(bundle) + crypto::random_uuid_v4().substr(0, STAGING_ID_LENGTH));
    std::error_code error;
    std::filesystem::create_directories(bundle.parent_path(), error);
    if (!std::filesystem::create_directory(path, error) || error) {
      return std::unexpected(fmt::format("cannot prepare the update next to {}: {}",
                                         bundle.string(), error.message()));
    }
    auto lock = FolderLock::take(path);
    if (!lock) {
      std::filesystem::remove_all(path, error);
      return std::unexpected(fmt::format("cannot prepare the update next to {}", bundle.string()));
    }
    return StagingFolder(path, std::move(*lock));
  }
  StagingFolder(StagingFolder&& other) noexcept
      : path_(std::exchange(other.path_, {})), lock_(std::move(other.lock_)) {}
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  StagingFolder(std::filesystem::path path, FolderLock lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}
  std::filesystem::path path_;
  FolderLock lock_;
};

// Clears the flag when the install ends, however it ends.
class InstallingFlag {
 public:
  explicit InstallingFlag(std::atomic<bool>& flag) : flag_(flag) {}
  InstallingFlag(const InstallingFlag&) = delete;
  InstallingFlag& operator=(const InstallingFlag&) = delete;
  ~InstallingFlag() { flag_.store(false); }

 private:
  std::atomic<bool>& flag_;
};

bool refused_for_rights(int error) { return error == EACCES || error == EPERM; }

std::expected<std::filesystem::path, std::string> only_folder_in(
    const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::unexpected("cannot read the unpacked package: " + error.message());
  std::optional<std::filesystem::path> found;
  for (const auto& entry : entries) {
    if (found || !entry.is_directory() || entry.is_symlink()) {
      return std::unexpected(
          std::string("the package does not hold exactly one application folder"));
    }
    found = entry.path();
  }
  if (!found) return std::unexpected(std::string("the package is empty"));
  return *found;
}

std::uint64_t mib_rounded_up(std::uint64_t bytes) { return (bytes + MIB - 1) / MIB; }

}  // namespace

InstallLocation::InstallLocation(std::filesystem::path bundle,
                                 std::shared_ptr<AdminRights> admin_rights, UnpackLimits limits)
    : bundle_(std::move(bundle)), admin_rights_(std::move(admin_rights)), limits_(limits) {}

std::expected<void, std::string> InstallLocation::installable() const {
  return check_bundle(bundle_);
}

std::expected<void, std::string> InstallLocation::install(std::span<const std::uint8_t> package,
                                                          const InstallRequest& request) {
  // Refused before anything is written: a folder that is not ours is left exactly as it is.
  if (auto ours = installable(); !ours) return ours;
  bool idle = false;
  if (!installing_.compare_exchange_strong(idle, true)) {
    return std::unexpected(std::string("another update is being installed"));
  }
  const InstallingFlag flag(installing_);
  return install_exclusively(package, request);
}

std::expected<void, std::string> InstallLocation::install_exclusively(
    std::span<const std::uint8_t> package, const InstallRequest& request) {
  // Measured before a byte is written: a package past the limits or the free space leaves
  // nothing behind.
  const auto size = measure_tar_gz(package, limits_, request.stop);
  if (!size) return std::unexpected(size.error());
  if (auto room = check_free_space(*size); !room) return room;
  auto staging = StagingFolder::create(bundle_);
  if (!staging) return std::unexpected(staging.error());
  if (auto unpacked = unpack_tar_gz(
          package, staging->path(),
          {.limits = limits_, .on_progress = request.on_progress, .stop = request.stop});
      !unpacked) {
    return unpacked;
  }
  if (request.on_unpacked) request.on_unpacked();
  const auto incoming = only_folder_in(staging->path());
  if (!incoming) return std::unexpected(incoming.error());
  if (auto runnable = check_runnable_bundle(
          *incoming, {.version = request.version, .channel = request.channel});
      !runnable) {
    return runnable;
  }
  if (request.stop.stop_requested()) {
    return std::unexpected(std::string("the install was cancelled"));
  }
  // Swapped out, the old bundle lands in the staging folder and goes with it.
  return swap_in(*incoming);
}

std::expected<void, std::string> InstallLocation::check_free_space(const PackageSize& size) const {
  std::uint64_t free = free_space_for_testing_.load();
  std::uint64_t block = 4096;
  if (free == UINT64_MAX) {
    struct statvfs disk {};
    if (::statvfs(bundle_.parent_path().c_str(), &disk) != 0) {
      return std::unexpected(fmt::format("cannot read the free space next to {}: {}",
                                         bundle_.string(), std::strerror(errno)));
    }
    free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    if (disk.f_bsize > 0) block = disk.f_bsize;
  }
  // Every entry may take a block more than its bytes.
  const auto needed = size.bytes + (size.entries + 1) * block;
  if (needed > free) {
    return std::unexpected(
        fmt::format("not enough free space next to {}: the update needs {} MiB, {} MiB are free",
                    bundle_.string(), mib_rounded_up(needed), free / MIB));
  }
  return {};
}

void InstallLocation::remove_leftover_staging() const {
  const auto prefix = staging_prefix(bundle_);
  std::error_code error;
  std::filesystem::directory_iterator entries(bundle_.parent_path(), error);
  const std::filesystem::directory_iterator end;
  for (; !error && entries != end; entries.increment(error)) {
    const auto name = entries->path().filename().string();
    if (!is_staging_name(name, prefix) || entries->is_symlink(error)) continue;
    // Held while removed, so that no install can take the folder meanwhile.
    if (const auto lock = FolderLock::take(entries->path())) {
      std::error_code ignored;
      std::filesystem::remove_all(entries->path(), ignored);
    }
  }
}

std::expected<void, std::string> InstallLocation::swap_in(const std::filesystem::path& incoming) {
  // 0 when done, else the system's error number.
  const auto move = [&]() -> int {
    if (const int injected = fail_next_move_.exchange(0); injected != 0) return injected;
    std::error_code ignored;
    const int moved =
        std::filesystem::exists(bundle_, ignored)
            ? renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, bundle_.c_str(), RENAME_EXCHANGE)
            : ::rename(incoming.c_str(), bundle_.c_str());
    return moved == 0 ? 0 : errno;
  };
  const auto failure = [&](int error) {
    return std::unexpected(
        fmt::format("cannot replace {}: {}", bundle_.string(), std::strerror(error)));
  };
  const int error = move();
  if (error == 0) return {};
  if (!refused_for_rights(error)) return failure(error);
  return admin_rights_->run_elevated(ELEVATION_REASON, [&]() -> std::expected<void, std::string> {
    if (const int again = move(); again != 0) return failure(again);
    return {};
  });
}

}  // namespace tarnwick::platform
