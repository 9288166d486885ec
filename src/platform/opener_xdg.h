#pragma once

#include "platform/opener.h"

namespace tarnwick::platform {

// Opens through `xdg-open`, the desktop's default handler, without waiting for it. Thread-safe.
class XdgOpener final : public Opener {
 public:
  std::expected<void, std::string> open(std::string_view target) override;
};

}  // namespace tarnwick::platform
