#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace tarnwick::updates {

// A downloaded update package, kept in a private file without a name (only this process holds it,
// and the system removes it when the last handle goes) rather than in memory: packages are tens to
// hundreds of megabytes. Written while the download runs, then sealed and read as one mapped view.
// Not thread-safe while written; sealed, it may be read from any thread.
class PackageFile {
 public:
  // A new empty package file in the system's temporary folder, readable by this user only.
  [[nodiscard]] static std::expected<PackageFile, std::string> create();

  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&& other) noexcept;
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;
  ~PackageFile();

  [[nodiscard]] std::expected<void, std::string> append(std::span<const char> bytes);
  std::uint64_t size() const { return size_; }
  // Ends the writing and maps the file read-only for bytes().
  [[nodiscard]] std::expected<void, std::string> seal();
  // The whole package; empty until sealed.
  std::span<const std::uint8_t> bytes() const;

 private:
  explicit PackageFile(int fd) : fd_(fd) {}
  void release() noexcept;

  int fd_ = -1;
  std::uint64_t size_ = 0;
  void* view_ = nullptr;
};

// A verified package, shared between the download that made it and the install that reads it.
using Package = std::shared_ptr<const PackageFile>;

}  // namespace tarnwick::updates
