/*
 * Holds a hand-set microphone status under a mutex and queues requests made while it is
 * NotDetermined. answer_pending later fixes the status and runs every queued callback. Callbacks
 * run only after the lock is released, so one may call back into this object without deadlock.
 */
#include "platform/microphone_permission_stand_in.h"

#include <utility>

namespace tarnwick::platform {

StandInMicrophonePermission::StandInMicrophonePermission(MicrophoneStatus initial)
    : status_(initial) {}

MicrophoneStatus StandInMicrophonePermission::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void StandInMicrophonePermission::request_access(std::function<void(bool granted)> on_decision) {
  bool decided = false;
  bool granted = false;
  {
    std::lock_guard lock(mutex_);
    // Every request is counted, decided or not.
    ++requests_;
    if (status_ == MicrophoneStatus::NotDetermined) {
      pending_.push_back(std::move(on_decision));
    } else {
      decided = true;
      // Only Authorized grants; Restricted, Denied and any other value refuse.
      granted = status_ == MicrophoneStatus::Authorized;
    }
  }
  // The system answers a decided request at once, outside any lock of ours.
  if (decided && on_decision) on_decision(granted);
}

void StandInMicrophonePermission::set_status(MicrophoneStatus status) {
  std::lock_guard lock(mutex_);
  // Queued requests are not answered here; they wait for answer_pending.
  status_ = status;
}

void StandInMicrophonePermission::answer_pending(bool granted) {
  std::vector<std::function<void(bool)>> answered;
  {
    std::lock_guard lock(mutex_);
    status_ = granted ? MicrophoneStatus::Authorized : MicrophoneStatus::Denied;
    // The swap empties pending_ under the lock, so each queued callback runs exactly once even if
    // answer_pending is called again.
    answered.swap(pending_);
  }
  for (auto& on_decision : answered) {
    if (on_decision) on_decision(granted);
  }
}

int StandInMicrophonePermission::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace tarnwick::platform
