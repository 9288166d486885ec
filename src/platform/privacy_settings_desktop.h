#pragma once

#include <chrono>
#include <string>

#include "platform/handler_launch.h"
#include "platform/privacy_settings.h"

namespace tarnwick::platform {

// The Linux desktop's settings programs: for the microphone its sound settings on their input
// page, for Accessibility its keyboard and input settings (an X11 desktop asks no permission to
// type for the app; these are what it has for input). The program of the desktop named in
// `current_desktop` (XDG_CURRENT_DESKTOP: names separated by colons, such as "ubuntu:GNOME") comes
// first, then one that serves any desktop (PulseAudio's volume control); only programs found in
// `search_path` (PATH: folders separated by colons) are run. With none, opening fails with "This
// desktop has no microphone settings to open" or "This desktop has no input settings to open".
// Thread-safe; blocks up to `answer_time`.
class DesktopPrivacySettings final : public PrivacySettings {
 public:
  DesktopPrivacySettings(std::string current_desktop, std::string search_path,
                         std::chrono::milliseconds answer_time = HANDLER_ANSWER_TIME);

  std::expected<void, std::string> open(PrivacyPane pane) override;

 private:
  std::string current_desktop_;
  std::string search_path_;
  std::chrono::milliseconds answer_time_;
};

}  // namespace tarnwick::platform
