#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "base/unique_fd.h"

namespace tarnwick::platform {

// How a supervised run ended.
struct RunEnd {
  int start_error = 0;  // the errno of a program that could not start; 0 when it started
  int status = 0;       // the program's wait status, when it started
};

// One run of a program under a supervisor: a process forked for this run alone, the child
// subreaper (PR_SET_CHILD_SUBREAPER) of everything the program starts. Whatever the program leaves
// running, in a process group or a session of its own included, becomes the supervisor's child
// once its parent has ended, and the supervisor ends all of them, down to the last, when the run
// ends: the program has ended, or this object is dropped first. It signals its own children only,
// so no process that is not the program's can be reached, whatever numbers the system reuses.
// Without /proc to list them it ends the program alone.
class SupervisedRun {
 public:
  // Starts `program` with `args` (its own name first) and `environment`: standard input and errors
  // on /dev/null, output into `output` (this process keeps its copy; close it to see the end of
  // the output). Fails only when the supervisor cannot be made; a program that cannot start ends
  // the run with its errno.
  [[nodiscard]] static std::expected<SupervisedRun, std::string> start(
      const std::string& program, const std::vector<std::string>& args,
      const std::vector<std::string>& environment, int output);

  SupervisedRun(SupervisedRun&& other) noexcept;
  SupervisedRun& operator=(SupervisedRun&&) = delete;
  SupervisedRun(const SupervisedRun&) = delete;
  SupervisedRun& operator=(const SupervisedRun&) = delete;
  // Ends the run: the program, if it still runs, and everything it started, then the supervisor.
  ~SupervisedRun();

  // Readable once the run has ended: the program has ended (or could not start) and nothing it
  // started is left running. Poll it; then read `end`.
  int ended_fd() const { return control_.get(); }

  // How the run ended, once ended_fd is readable; fails when the supervisor itself did not say.
  [[nodiscard]] std::expected<RunEnd, std::string> end();

 private:
  SupervisedRun(pid_t supervisor, UniqueFd control)
      : supervisor_(supervisor), control_(std::move(control)) {}
  pid_t supervisor_;
  UniqueFd control_;
};

}  // namespace tarnwick::platform
