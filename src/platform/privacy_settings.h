#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// The settings a person opens to let the app hear the microphone and act on the keyboard: on a
// Mac the Privacy & Security panes for the microphone and Accessibility; on a Linux desktop its
// own settings for sound input and for input devices, where it has them.
enum class PrivacyPane { Microphone, Accessibility };

// The name the pages use for `pane`.
std::string_view privacy_pane_name(PrivacyPane pane);

// Opens the system's settings for a pane. Thread-safe; may block for a few seconds while the
// settings program answers, so callers stay off the main loop.
class PrivacySettings {
 public:
  virtual ~PrivacySettings() = default;
  // Fails with a text for the person when there is no such settings program, or it failed.
  [[nodiscard]] virtual std::expected<void, std::string> open(PrivacyPane pane) = 0;
};

}  // namespace tarnwick::platform
