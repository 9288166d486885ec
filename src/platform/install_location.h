#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>

#include "platform/admin_rights.h"
#include "platform/package_archive.h"

namespace tarnwick::platform {

// What an install needs besides the package.
struct InstallRequest {
  // The update's version and release channel ("dev", "beta" or "stable"): the package's program
  // must answer both.
  std::string version;
  std::string channel;
  // The package bytes unpacked since the last call; they add up to the package's size.
  UnpackProgressFn on_progress = nullptr;
  // Once everything is unpacked, before the bundle is checked and swapped in.
  std::function<void()> on_unpacked = nullptr;
  // A stop request abandons the install before the swap; the bundle stays as it was.
  std::stop_token stop = {};
};

// Where the installed application bundle (a folder) lives, and how an update package takes its
// place: only a folder marked as this program's bundle is replaced, and only by a package whose one
// folder carries the same marker and a program that runs as the update's version and channel. The
// package is measured first (refused past the limits or the free space), unpacked into a fresh
// sibling folder, checked there, then swapped in by one atomic rename, so the bundle is always
// either the old one or the new one, whole. When the system refuses the plain rename, administrator
// rights are asked for the rename alone. The running process is not restarted. Thread-safe; a
// second install while one runs is refused. An install blocks for as long as unpacking takes: run
// it off the main thread.
class InstallLocation {
 public:
  InstallLocation(std::filesystem::path bundle, std::shared_ptr<AdminRights> admin_rights,
                  UnpackLimits limits = {});

  const std::filesystem::path& bundle() const { return bundle_; }
  const UnpackLimits& limits() const { return limits_; }
  // Whether an install may replace the bundle; the failure is the user's explanation.
  [[nodiscard]] std::expected<void, std::string> installable() const;
  // Installs the bundle that the gzip-compressed tar `package` holds as its one top-level folder.
  [[nodiscard]] std::expected<void, std::string> install(std::span<const std::uint8_t> package,
                                                         const InstallRequest& request);
  // Removes the staging folders that installs of this bundle left beside it (the program was
  // killed or crashed midway), except one that a running install still holds. Blocking: the
  // folder may hold a whole bundle.
  void remove_leftover_staging() const;

  // The next swap fails with `error` as the system would (EACCES, EPERM...).
  void fail_next_move_for_testing(int error) { fail_next_move_ = error; }
  // The free space the next installs see, instead of the file system's.
  void set_free_space_for_testing(std::uint64_t bytes) { free_space_for_testing_ = bytes; }

 private:
  std::expected<void, std::string> install_exclusively(std::span<const std::uint8_t> package,
                                                       const InstallRequest& request);
  std::expected<void, std::string> check_free_space(const PackageSize& size) const;
  std::expected<void, std::string> swap_in(const std::filesystem::path& incoming);

  std::filesystem::path bundle_;
  std::shared_ptr<AdminRights> admin_rights_;
  UnpackLimits limits_;
  std::atomic<bool> installing_ = false;
  std::atomic<int> fail_next_move_ = 0;
  // The file system's when UINT64_MAX.
  std::atomic<std::uint64_t> free_space_for_testing_ = UINT64_MAX;
};

}  // namespace tarnwick::platform
