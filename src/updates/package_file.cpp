/*
 * Keeps a downloaded package in an unnamed temporary file: create opens it, append writes chunks
 * while size_ counts them, and seal maps the finished file read-only so bytes() hands out the
 * whole package as one span. One PackageFile at a time owns the descriptor and the mapping; a move
 * leaves the source with fd -1 and no view, and release undoes whatever is held.
 */
#include "updates/package_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tarnwick::updates {

namespace {

// Must run straight after the failing call, before anything else can change errno.
std::string system_error(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// A file with no name where the system allows it; else a named one, removed at once.
int open_private_file(const std::filesystem::path& folder) {
  // Where O_TMPFILE is unsupported by the system or the file system, the open fails and the named
  // route is taken.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  auto pattern = (folder / "tarnwick-update-XXXXXX").string();
  // mkostemp fills in the Xs of `pattern` in place; unlinking at once leaves only the descriptor,
  // so the file goes when it is closed.
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(pattern.c_str());
  return named;
}

}  // namespace

std::expected<PackageFile, std::string> PackageFile::create() {
  std::error_code error;
  const auto folder = std::filesystem::temp_directory_path(error);
  if (error) return std::unexpected("no temporary folder for the update: " + error.message());
  const int fd = open_private_file(folder);
  if (fd < 0) return std::unexpected(system_error("cannot create the update's file"));
  return PackageFile(fd);
}

PackageFile::PackageFile(PackageFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)),
      view_(std::exchange(other.view_, nullptr)) {}

// The self-check keeps a self-move from closing the file it is meant to keep.
PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
    view_ = std::exchange(other.view_, nullptr);
  }
  return *this;
}

PackageFile::~PackageFile() { release(); }

// Unmaps before closing, and clears both so a second call does nothing.
void PackageFile::release() noexcept {
  if (view_ != nullptr) ::munmap(view_, size_);
  if (fd_ >= 0) ::close(fd_);
  view_ = nullptr;
  fd_ = -1;
}

std::expected<void, std::string> PackageFile::append(std::span<const char> bytes) {
  if (view_ != nullptr) return std::unexpected(std::string("the update's file is sealed"));
  // A write may take only part of the span; the loop resumes where it stopped, and an interrupting
  // signal retries the same bytes.
  while (!bytes.empty()) {
    const auto written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error("cannot write the update's file"));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    // Counts only bytes actually written, so after a failed write size_ still matches the file.
    size_ += static_cast<std::uint64_t>(written);
  }
  return {};
}

std::expected<void, std::string> PackageFile::seal() {
  // Sealing twice does nothing; an empty file is never mapped, since mmap refuses length 0, so its
  // bytes() stays empty and append is still allowed.
  if (view_ != nullptr || size_ == 0) return {};
  void* view = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (view == MAP_FAILED) return std::unexpected(system_error("cannot read the update's file"));
  view_ = view;
  return {};
}

std::span<const std::uint8_t> PackageFile::bytes() const {
  if (view_ == nullptr) return {};
  return {static_cast<const std::uint8_t*>(view_), static_cast<std::size_t>(size_)};
}

}  // namespace tarnwick::updates
