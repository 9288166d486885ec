#include "platform/install_location.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "crypto/digest.h"
#include "platform/app_bundle.h"
#include "platform/package_archive.h"

namespace tarnwick::platform {

namespace {

constexpr std::string_view ELEVATION_REASON = "TarnWick wants to install an update.";

// Removes the staging folder, with whatever it still holds, on every way out.
class StagingFolder {
 public:
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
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

}  // namespace

InstallLocation::InstallLocation(std::filesystem::path bundle,
                                 std::shared_ptr<AdminRights> admin_rights)
    : bundle_(std::move(bundle)), admin_rights_(std::move(admin_rights)) {}

std::expected<void, std::string> InstallLocation::installable() const {
  return check_bundle(bundle_);
}

std::expected<void, std::string> InstallLocation::install(std::span<const std::uint8_t> package) {
  // Refused before anything is written: a folder that is not ours is left exactly as it is.
  if (auto ours = installable(); !ours) return ours;
  // A sibling, so that the final rename stays on one file system and is atomic.
  const auto name = fmt::format(".{}.incoming-{}", bundle_.filename().string(),
                                crypto::random_uuid_v4().substr(0, 8));
  std::error_code error;
  std::filesystem::create_directories(bundle_.parent_path(), error);
  if (!std::filesystem::create_directory(bundle_.parent_path() / name, error) || error) {
    return std::unexpected(
        fmt::format("cannot prepare the update next to {}: {}", bundle_.string(), error.message()));
  }
  const StagingFolder staging(bundle_.parent_path() / name);
  if (auto unpacked = unpack_tar_gz(package, staging.path()); !unpacked) return unpacked;
  const auto incoming = only_folder_in(staging.path());
  if (!incoming) return std::unexpected(incoming.error());
  if (!check_bundle(*incoming)) {
    return std::unexpected(std::string("the package does not hold a TarnWick application folder"));
  }
  // Swapped out, the old bundle lands in the staging folder and goes with it.
  return swap_in(*incoming);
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
