#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/command_authority.h"
#include "shell/semver.h"

namespace tarnwick::shell {

// How the title bar of a framed window is drawn.
enum class TitleBarStyle { Visible, Overlay };

// The material drawn behind a transparent window; its active or inactive look follows the
// window's own active state.
enum class BackgroundMaterial { None, Sidebar };

// A window the shell creates when the application is built. Sizes in logical points. The
// defaults are the shell's own, so a declaration only names what differs.
struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;
  double width = 800;
  double height = 600;
  bool visible = false;
  std::optional<double> min_width = std::nullopt;
  std::optional<double> min_height = std::nullopt;
  bool center = false;
  // Takes the keyboard focus when it is created or shown.
  bool focus = true;
  bool resizable = true;
  // Frame and title bar.
  bool decorations = true;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool hidden_title = false;
  bool transparent = false;
  BackgroundMaterial material = BackgroundMaterial::None;
  bool shadow = true;
  bool always_on_top = false;
  // A click on the inactive window also acts on the page.
  bool accept_first_mouse = false;
  bool skip_taskbar = false;
};

// An image of constant data, 8-bit RGBA rows; the bytes live as long as the program.
struct RgbaImage {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What the shell reports about the program itself.
struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Where the updater looks for manifests and the minisign public key every package must verify
// against (standard base64 of the two-line public-key file).
struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
};

// Where the pages come from: the development server, and the page build's output folder
// relative to the native project, which the embedded asset table is made from.
struct BuildConfig {
  std::string dev_url;
  std::string frontend_dist;
};

// What the shell needs to build the application: identity, the windows declared at start and the
// facility settings. Constant data of the program, built once per process.
struct AppConfig {
  std::string identifier;
  std::string product_name;
  std::string version;
  std::vector<WindowConfig> windows;
  std::vector<std::string> deep_link_schemes;
  UpdaterConfig updater;
  BuildConfig build;
  // The application icon files, relative to the native project.
  std::vector<std::string> bundle_icons;
  PackageInfo package;
  // Given to every window that declares no icon of its own.
  RgbaImage default_window_icon;
  // Which shell operations the pages may call; none when absent.
  std::shared_ptr<const CommandAuthority> authority;
};

}  // namespace tarnwick::shell
