#pragma once

#include <array>
#include <string_view>

#include "shell/config.h"

namespace tarnwick::config {

// Where a development build finds the pages, and where the page build puts its output (relative
// to the native project). A release build serves the pages from the embedded asset table.
inline constexpr std::string_view DEV_URL = "http://127.0.0.1:1421/";
inline constexpr std::string_view FRONTEND_DIST = "../dist";

// The application icon files, relative to the native project, in the bundler's order.
inline constexpr std::array<std::string_view, 5> BUNDLE_ICONS = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
    "icons/icon.ico"};
// The menu-bar icon as a bundle resource; the tray looks for it there first.
inline constexpr std::string_view TRAY_ICON_RESOURCE = "icons/tray-icon.png";

// The build settings. The development address is parsed here, so a malformed one ends the
// building of the context (throws std::logic_error: it is a constant of the program).
shell::BuildConfig build_settings();

// What the application bundle declares to macOS in its property list. Linux has no bundle; the
// texts are kept so the permission prompts of the stand-ins can say the same.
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
