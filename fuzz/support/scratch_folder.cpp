#include "support/scratch_folder.h"

#include <spdlog/sinks/null_sink.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/log.h"

namespace tarnwick::fuzz {

namespace {

namespace fs = std::filesystem;

// TMPDIR when set (scripts/fuzz points it at a folder of the run's own, which it removes even
// when a finding ended the run); otherwise in memory when the system offers it: the readers sync
// what they write, and a disk would make every input wait for it.
fs::path scratch_parent() {
  if (const char* chosen = std::getenv("TMPDIR"); chosen != nullptr && *chosen != '\0')
    return chosen;
  std::error_code error;
  if (fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (scratch_parent() / "tarnwick-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    work_ = root_ / "work";
    const auto home = root_ / "home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    // Every record is formatted and dropped, so that the formatting of what inputs make the
    // readers log is exercised too.
    log::install_sink(std::make_shared<spdlog::sinks::null_sink_mt>());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    log::install_sink(nullptr);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const fs::path& emptied() {
    fs::remove_all(work_);
    fs::create_directories(work_);
    return work_;
  }

 private:
  fs::path root_;
  fs::path work_;
};

}  // namespace

const std::filesystem::path& empty_scratch_folder() {
  static ScratchFolder folder;
  return folder.emptied();
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tarnwick::fuzz
