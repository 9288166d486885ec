#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarnwick::testing {

// For its lifetime the app data directory cannot be resolved (HOME and XDG_DATA_HOME unset), and
// the process works in an empty folder of its own, so that a file that falls back to the working
// directory shows there. Restores both after. Not thread-safe: the environment and the working
// directory belong to the whole process.
class UnresolvedDataFolder {
 public:
  UnresolvedDataFolder();
  UnresolvedDataFolder(const UnresolvedDataFolder&) = delete;
  UnresolvedDataFolder& operator=(const UnresolvedDataFolder&) = delete;
  ~UnresolvedDataFolder();

  // Whatever landed in the working directory, by name.
  std::vector<std::string> working_dir_entries() const;

 private:
  TempDir working_dir_;
  std::filesystem::path previous_dir_;
  std::optional<std::string> home_;
  std::optional<std::string> data_home_;
};

}  // namespace tarnwick::testing
