#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/admin_rights.h"

namespace tarnwick::platform {

// Where the installed application bundle (a folder) lives, and how an update package takes its
// place: only a folder marked as this program's bundle is replaced, and only by a package whose one
// folder carries the same marker. The package is unpacked into a fresh sibling folder, then swapped
// in by one atomic rename, so the bundle is always either the old one or the new one, whole. When
// the system refuses the plain rename, administrator rights are asked for the rename alone. The
// running process is not restarted. Thread-safe; one install at a time is the callers' affair.
class InstallLocation {
 public:
  InstallLocation(std::filesystem::path bundle, std::shared_ptr<AdminRights> admin_rights);

  const std::filesystem::path& bundle() const { return bundle_; }
  // Whether an install may replace the bundle; the failure is the user's explanation.
  [[nodiscard]] std::expected<void, std::string> installable() const;
  // Installs the bundle that the gzip-compressed tar `package` holds as its one top-level folder.
  [[nodiscard]] std::expected<void, std::string> install(std::span<const std::uint8_t> package);

  // The next swap fails with `error` as the system would (EACCES, EPERM...).
  void fail_next_move_for_testing(int error) { fail_next_move_ = error; }

 private:
  std::expected<void, std::string> swap_in(const std::filesystem::path& incoming);

  std::filesystem::path bundle_;
  std::shared_ptr<AdminRights> admin_rights_;
  std::atomic<int> fail_next_move_ = 0;
};

}  // namespace tarnwick::platform
