#pragma once

#include <linux/capability.h>

#include <filesystem>

namespace tarnwick::testing {

// Makes the file at `path` one that the calling thread cannot open, for as long as the object
// lives: its permissions are taken away and, when the thread runs with the capabilities that read
// past them (as root does), it gives those two up; only this thread, and both come back at the
// end. The file's bytes are not touched. Code under test must run on the constructing thread.
class UnreadableFile {
 public:
  explicit UnreadableFile(std::filesystem::path path);
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;
  ~UnreadableFile();

 private:
  std::filesystem::path path_;
  std::filesystem::perms perms_;
  __user_cap_data_struct capabilities_[2]{};
  bool capabilities_dropped_ = false;
};

}  // namespace tarnwick::testing
