/*
 * Simulates the workspace for tests: a list of running applications in launch order, and a
 * time-sorted script of frontmost steps read against the shared clock. Which application is
 * frontmost is never stored as a plain value; each query replays the script up to now, and
 * activate, quit and set_frontmost all work by editing that script. Every public method takes the
 * one mutex, and the *_locked helpers expect it to be held already.
 */
#include "platform/applications_stand_in.h"

#include <algorithm>

namespace tarnwick::platform {

StandInApplications::StandInApplications(std::shared_ptr<runtime::Clock> clock)
    : clock_(std::move(clock)) {}

std::optional<RunningApplication> StandInApplications::frontmost_application() {
  std::lock_guard lock(mutex_);
  const auto pid = frontmost_pid_locked();
  if (!pid) return std::nullopt;
  // A scripted process that is not (or no longer) listed still answers with its identifier.
  return find_locked(*pid).value_or(RunningApplication{*pid, std::nullopt});
}

std::optional<RunningApplication> StandInApplications::running_application(pid_t pid) {
  std::lock_guard lock(mutex_);
  return find_locked(pid);
}

std::vector<RunningApplication> StandInApplications::running_applications_with_bundle_id(
    std::string_view bundle_id) {
  std::lock_guard lock(mutex_);
  std::vector<RunningApplication> found;
  for (const auto& app : running_) {
    // A nullopt identifier never equals `bundle_id`, so applications launched without one are
    // never returned here.
    if (app.bundle_id == bundle_id) found.push_back(app);
  }
  return found;
}

bool StandInApplications::activate(pid_t pid, ActivationOptions options) {
  std::lock_guard lock(mutex_);
  activations_.push_back({pid, options});
  // The call is recorded before any check, so activations() also shows a refused call or one for a
  // pid that is not running.
  if (!find_locked(pid) || refused_.contains(pid)) return false;
  // With a delay of 50 ms, an activation at t=0 adds a step at t=50: frontmost_application still
  // answers the old front at t=30 and this pid at t=60. A nullopt delay adds no step, so the
  // activation is accepted but never takes the front.
  if (front_delay_) add_step_locked(clock_->now() + *front_delay_, pid);
  return true;
}

void StandInApplications::launch(pid_t pid, std::optional<std::string> bundle_id) {
  std::lock_guard lock(mutex_);
  // A pid that is launched again keeps its place in the launch order.
  const auto it = std::ranges::find(running_, pid, &RunningApplication::pid);
  if (it != running_.end()) {
    it->bundle_id = std::move(bundle_id);
  } else {
    running_.push_back({pid, std::move(bundle_id)});
  }
}

void StandInApplications::quit(pid_t pid) {
  std::lock_guard lock(mutex_);
  std::erase_if(running_, [pid](const RunningApplication& app) { return app.pid == pid; });
  // This happens only when the pid is frontmost right now: a nullopt step at now ends its turn,
  // but steps scripted for later still apply.
  if (frontmost_pid_locked() == pid) add_step_locked(clock_->now(), std::nullopt);
}

void StandInApplications::set_frontmost(std::optional<pid_t> pid) {
  std::lock_guard lock(mutex_);
  // Clearing the script also drops steps that pending activations queued for later.
  frontmost_script_.clear();
  frontmost_script_.emplace_back(clock_->now(), pid);
}

void StandInApplications::script_frontmost(
    std::vector<std::pair<Duration, std::optional<pid_t>>> steps) {
  std::lock_guard lock(mutex_);
  const auto now = clock_->now();
  for (const auto& [offset, pid] : steps) add_step_locked(now + offset, pid);
}

void StandInApplications::set_front_delay_after_activation(std::optional<Duration> delay) {
  std::lock_guard lock(mutex_);
  front_delay_ = delay;
}

void StandInApplications::refuse_activation(pid_t pid) {
  std::lock_guard lock(mutex_);
  refused_.insert(pid);
}

std::vector<StandInApplications::Activation> StandInApplications::activations() const {
  std::lock_guard lock(mutex_);
  return activations_;
}

// The script is sorted, so the last step at or before now wins; with no script, or before its
// first step, nothing is frontmost.
std::optional<pid_t> StandInApplications::frontmost_pid_locked() const {
  const auto now = clock_->now();
  std::optional<pid_t> current;
  for (const auto& [at, pid] : frontmost_script_) {
    if (at > now) break;
    current = pid;
  }
  return current;
}

std::optional<RunningApplication> StandInApplications::find_locked(pid_t pid) const {
  const auto it = std::ranges::find(running_, pid, &RunningApplication::pid);
  if (it == running_.end()) return std::nullopt;
  return *it;
}

void StandInApplications::add_step_locked(runtime::Clock::Instant at, std::optional<pid_t> pid) {
  // After every step at the same time, so a later call wins a tie.
  const auto position = std::ranges::upper_bound(frontmost_script_, at, {},
                                                 [](const auto& step) { return step.first; });
  // Example: with steps at t=0 and t=10, a new step at t=10 is inserted after the existing one, so
  // it decides the front from t=10 on.
  frontmost_script_.emplace(position, at, pid);
}

}  // namespace tarnwick::platform
