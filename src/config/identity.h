#pragma once

#include <string_view>

namespace tarnwick::config {

// Who the program is. The identifier, not the product name, names the per-user folders.
inline constexpr std::string_view PRODUCT_NAME = "TarnWick";
inline constexpr std::string_view IDENTIFIER = "com.brisendal.tarnwick";
inline constexpr std::string_view AUTHORS = "Brisendal";
inline constexpr std::string_view DESCRIPTION = "TarnWick \u2014 voice dictation for macOS";
inline constexpr std::string_view PACKAGE_NAME = "tarnwick";

}  // namespace tarnwick::config
