/*
 * Maps each privacy pane to its name: microphone, or otherwise accessibility.
 */
#include "platform/privacy_settings.h"

namespace tarnwick::platform {

std::string_view privacy_pane_name(PrivacyPane pane) {
  return pane == PrivacyPane::Microphone ? "microphone" : "accessibility";
}

}  // namespace tarnwick::platform
