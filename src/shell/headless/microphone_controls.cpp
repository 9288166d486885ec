#include "shell/headless/microphone_controls.h"

#include <fmt/format.h>

#include <map>
#include <nlohmann/json.hpp>

#include "platform/audio_input_wav_fed.h"
#include "platform/microphone_permission_stand_in.h"
#include "shell/app.h"
#include "shell/controls.h"

namespace tarnwick::shell::headless {

using controls::text_argument;

namespace {

using nlohmann::json;

std::expected<json, std::string> feed_microphone(App& app, const json& args) {
  auto path = text_argument(args, "wav", "microphone.feed");
  if (!path) return std::unexpected(path.error());
  // A null cast means the platform's audio input is some other host, so nothing is fed.
  auto host = std::dynamic_pointer_cast<platform::WavFedAudioHost>(app.platform().audio_input);
  if (!host) return std::unexpected(std::string("this machine records from a real microphone"));
  if (auto fed = host->feed(*path); !fed) {
    return std::unexpected(fmt::format("cannot read {}: {}", *path, fed.error()));
  }
  return nullptr;
}

std::expected<json, std::string> set_microphone_permission(App& app, const json& args) {
  // Maps the wire names onto the platform status. The argument is looked up before the service is
  // checked, so an unknown name is reported even where the permission is the system's.
  static const std::map<std::string, platform::MicrophoneStatus, std::less<>> STATUSES = {
      {"granted", platform::MicrophoneStatus::Authorized},
      {"denied", platform::MicrophoneStatus::Denied},
      {"restricted", platform::MicrophoneStatus::Restricted},
      {"notDetermined", platform::MicrophoneStatus::NotDetermined},
  };
  auto status = text_argument(args, "status", "microphone.permission");
  if (!status) return std::unexpected(status.error());
  const auto found = STATUSES.find(*status);
  if (found == STATUSES.end()) {
    return std::unexpected(fmt::format("unknown microphone permission status {}", *status));
  }
  auto permission = std::dynamic_pointer_cast<platform::StandInMicrophonePermission>(
      app.platform().microphone_permission);
  if (!permission) return std::unexpected(std::string("the microphone permission is the system's"));
  permission->set_status(found->second);
  return nullptr;
}

}  // namespace

void register_microphone_controls(App& app) {
  app.register_control("microphone.feed",
                       [&app](const json& args) { return feed_microphone(app, args); });
  app.register_control("microphone.permission",
                       [&app](const json& args) { return set_microphone_permission(app, args); });
}

}  // namespace tarnwick::shell::headless
