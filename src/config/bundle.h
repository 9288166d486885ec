#pragma once

#include <array>
#include <string_view>

#include "shell/config.h"

namespace tarnwick::config {

// Where a development build finds the pages, and where the page build puts its output (relative
// to the native project). A release build serves the pages from the embedded asset table.
inline constexpr std::string_view DEV_URL = "http://127.0.0.1:1421/";
inline constexpr std::string_view FRONTEND_DIST = "../dist";

// The application icon files, relative to the native project, smallest first: the sizes the
// desktop entry installs into the icon theme (32, 128 and 256 px; scripts/install-desktop-entry).
// scripts/draw-app-icon draws them.
inline constexpr std::array<std::string_view, 3> BUNDLE_ICONS = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png"};
// The menu-bar icon as a resource; the tray looks for it there first (scripts/draw-tray-icon
// writes it with the compiled-in copy).
inline constexpr std::string_view TRAY_ICON_RESOURCE = "icons/tray-icon.png";

// The build settings. The development address is parsed here, so a malformed one ends the
// building of the context (throws std::logic_error: it is a constant of the program).
shell::BuildConfig build_settings();

// What the application bundle declares to macOS in its property list. Nothing on Linux reads
// them: the sound server hands the microphone to any program of the session without asking, and
// the desktop portals' device dialog, which only sandboxed programs meet, shows its own text, not
// one the program supplies. They stay as the record of what the prompts say.
namespace property_list {
inline constexpr std::string_view ICON_NAME = "tarnwick";
// The process starts as an agent (menu-bar) application without a Dock icon.
inline constexpr bool AGENT_APPLICATION = true;
inline constexpr std::string_view MICROPHONE_USAGE =
    "TarnWick needs microphone access to record your voice for dictation.";
inline constexpr std::string_view SPEECH_RECOGNITION_USAGE =
    "TarnWick uses speech recognition to show live words while you dictate.";
inline constexpr std::string_view ACCESSIBILITY_USAGE =
    "TarnWick needs Accessibility access to paste transcribed text into the app you are using.";
}  // namespace property_list

// The entitlements of the signed macOS executable (both true; no sandbox).
inline constexpr std::array<std::string_view, 2> ENTITLEMENTS = {
    "com.apple.security.device.audio-input", "com.apple.security.device.microphone"};
inline constexpr std::string_view MINIMUM_MACOS_VERSION = "11.0";

}  // namespace tarnwick::config
