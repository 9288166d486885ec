#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform {

// An application process as the workspace lists it.
struct RunningApplication {
  pid_t pid = 0;
  std::optional<std::string> bundle_id;

  bool operator==(const RunningApplication&) const = default;
};

// Options of an application activation, as the platform numbers them.
enum class ActivationOptions : uint32_t {
  AllWindows = 1,
  IgnoringOtherApps = 2,
};

// The workspace's running applications: which one is frontmost, lookups and activation. Calls may
// come from any thread; implementations are thread-safe.
class Applications {
 public:
  virtual ~Applications() = default;

  virtual std::optional<RunningApplication> frontmost_application() = 0;
  virtual std::optional<RunningApplication> running_application(pid_t pid) = 0;
  // In the order the system lists them.
  virtual std::vector<RunningApplication> running_applications_with_bundle_id(
      std::string_view bundle_id) = 0;
  // Asks the application to come to the front. True when the request was accepted; the switch
  // itself happens later, so a caller that needs it confirmed watches the frontmost application.
  virtual bool activate(pid_t pid, ActivationOptions options) = 0;
};

}  // namespace tarnwick::platform
