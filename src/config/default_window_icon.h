#pragma once

#include "shell/config.h"

namespace tarnwick::config {

// The product mark as a 32 x 32 RGBA image (4096 bytes of constant data, referenced, not
// copied): the icon of every window that declares none.
shell::RgbaImage default_window_icon();

}  // namespace tarnwick::config
