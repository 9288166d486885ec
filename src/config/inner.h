#pragma once

#include "shell/config.h"

namespace tarnwick::config {

// The generated application configuration: identity, declared windows and facility settings.
shell::AppConfig inner();

inline constexpr const char* IDENTIFIER = "com.brisendal.tarnwick";
inline constexpr const char* PRODUCT_NAME = "TarnWick";

}  // namespace tarnwick::config
