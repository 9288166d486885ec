#pragma once

#include <functional>

namespace tarnwick::platform {

// The system's microphone authorisation, with the system's own numbering. The system may answer
// values beyond Authorized; callers must treat those as refusals.
enum class MicrophoneStatus : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The operating system's microphone permission for this application. Thread-safe.
class MicrophonePermission {
 public:
  virtual ~MicrophonePermission() = default;
  virtual MicrophoneStatus status() const = 0;
  // Asks for access and returns at once; `on_decision` runs later, on a thread the system
  // chooses, with the user's answer (at once when the status is already decided).
  virtual void request_access(std::function<void(bool granted)> on_decision) = 0;
};

}  // namespace tarnwick::platform
