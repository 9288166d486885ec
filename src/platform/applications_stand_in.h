#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/applications.h"
#include "runtime/clock.h"

namespace tarnwick::platform {

// The workspace as an in-process stand-in (Linux has no such service). Tests launch and quit
// applications and say which one is frontmost over time, as a script on the shared clock. An
// activation of a running application is accepted unless refused, and by default brings it to the
// front at once. Thread-safe.
class StandInApplications final : public Applications {
 public:
  using Duration = runtime::Clock::Duration;

  struct Activation {
    pid_t pid;
    ActivationOptions options;
    bool operator==(const Activation&) const = default;
  };

  explicit StandInApplications(std::shared_ptr<runtime::Clock> clock);

  std::optional<RunningApplication> frontmost_application() override;
  std::optional<RunningApplication> running_application(pid_t pid) override;
  std::vector<RunningApplication> running_applications_with_bundle_id(
      std::string_view bundle_id) override;
  bool activate(pid_t pid, ActivationOptions options) override;

  // Adds a running application, or gives a running one a new bundle identifier.
  void launch(pid_t pid, std::optional<std::string> bundle_id);
  void quit(pid_t pid);
  // From now on `pid` (or nothing) is frontmost, replacing any script.
  void set_frontmost(std::optional<pid_t> pid);
  // Adds steps to the frontmost script: each takes effect its offset after now.
  void script_frontmost(std::vector<std::pair<Duration, std::optional<pid_t>>> steps);
  // How long an accepted activation takes to bring its application to the front; nullopt: it
  // never does (another application keeps the front).
  void set_front_delay_after_activation(std::optional<Duration> delay);
  void refuse_activation(pid_t pid);

  std::vector<Activation> activations() const;

 private:
  // REQUIRES: mutex_ held.
  std::optional<pid_t> frontmost_pid_locked() const;
  std::optional<RunningApplication> find_locked(pid_t pid) const;
  void add_step_locked(runtime::Clock::Instant at, std::optional<pid_t> pid);

  std::shared_ptr<runtime::Clock> clock_;
  mutable std::mutex mutex_;
  std::vector<RunningApplication> running_;  // in launch order
  // (from when, frontmost pid), sorted by time.
  std::vector<std::pair<runtime::Clock::Instant, std::optional<pid_t>>> frontmost_script_;
  std::optional<Duration> front_delay_ = Duration::zero();
  std::set<pid_t> refused_;
  std::vector<Activation> activations_;
};

}  // namespace tarnwick::platform
