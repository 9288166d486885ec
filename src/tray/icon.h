#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/tray.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::tray {

// The icon file, relative to the bundle's resources and to the source tree.
inline constexpr std::string_view ICON_FILE = "icons/tray-icon.png";

// The PNG compiled into the program: 36 × 36, 8-bit grey with alpha, drawn as a template image.
std::span<const std::uint8_t> embedded_tray_icon_png();

// Decodes a PNG (any colour type and depth) into 8-bit RGBA. Failures give libpng's message.
std::expected<shell::TrayImage, std::string> decode_png(std::span<const std::uint8_t> png);

// Refuses an icon the desktop could not show: "tray icon has zero dimensions", or "tray icon rgba
// length mismatch: got {} expected {}" (the byte count and width × height × 4, saturated).
std::expected<void, std::string> validate_tray_icon(const shell::TrayImage& icon);

// The icon files tried before the compiled-in picture, in order; none where a folder is unknown.
struct IconSources {
  std::optional<std::filesystem::path> bundle;    // under the bundle's resources
  std::optional<std::filesystem::path> manifest;  // under the source tree of a development build
};

IconSources icon_sources(shell::App& app);

// The first source that exists and decodes, else the compiled-in picture; each step is logged.
// Blocks on the disk.
std::expected<shell::TrayImage, std::string> load_tray_icon_from(const IconSources& sources);
std::expected<shell::TrayImage, std::string> load_tray_icon(shell::App& app);

}  // namespace tarnwick::tray
