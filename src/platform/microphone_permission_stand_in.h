#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/microphone_permission.h"

namespace tarnwick::platform {

// A microphone permission whose status is set by hand: Linux has no such permission, so headless
// runs and tests decide it. A request while the status is undetermined stays pending until
// `answer_pending` plays the user's part. Thread-safe.
class StandInMicrophonePermission final : public MicrophonePermission {
 public:
  explicit StandInMicrophonePermission(MicrophoneStatus initial = MicrophoneStatus::Authorized);

  MicrophoneStatus status() const override;
  void request_access(std::function<void(bool granted)> on_decision) override;

  void set_status(MicrophoneStatus status);
  // The user answers every pending request: the status becomes Authorized or Denied.
  void answer_pending(bool granted);
  int request_count() const;

 private:
  mutable std::mutex mutex_;
  // Guarded by mutex_:
  MicrophoneStatus status_;
  std::vector<std::function<void(bool)>> pending_;
  int requests_ = 0;
};

}  // namespace tarnwick::platform
