#pragma once

#include <filesystem>
#include <string>

namespace tarnwick::testing {

// Helpers a fake program leaves running where a process-group kill cannot reach them: one started
// in a session of its own, and one in a session of its own whose parent has already ended. Each
// holds a lock on a file of its own for as long as it runs, so whether one still runs is asked of
// the lock, not of a process number the system may have given to another. Whatever still runs is
// killed when this object goes.
class LeftRunningHelpers {
 public:
  explicit LeftRunningHelpers(std::filesystem::path folder);
  LeftRunningHelpers(const LeftRunningHelpers&) = delete;
  LeftRunningHelpers& operator=(const LeftRunningHelpers&) = delete;
  ~LeftRunningHelpers();

  // Shell lines that start the helpers and go on once both hold their lock.
  std::string start_lines() const;

  // How many of the helpers still run.
  int running() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace tarnwick::testing
