#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::testing {

// A fresh folder under the system temp dir, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Points HOME and the XDG folders into a TempDir for its lifetime, restoring them after.
class ScopedHome {
 public:
  ScopedHome();
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;
  ~ScopedHome();

  const std::filesystem::path& home() const { return dir_.path(); }
  std::filesystem::path data_dir() const;  // the app data directory
  std::filesystem::path log_file() const;

 private:
  TempDir dir_;
  std::map<std::string, std::optional<std::string>> saved_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& contents);
// The contents of the copies kept beside a damaged `file` ("<name>.unreadable..."), sorted.
std::vector<std::string> kept_copies(const std::filesystem::path& file);

}  // namespace tarnwick::testing
