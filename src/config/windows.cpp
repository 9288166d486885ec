/*
 * Declares the four windows created at start-up: the main window with its own settings, and three
 * panels built from one template and then adjusted. All four start hidden and off the taskbar.
 * Only the main window is resizable, decorated and centred.
 */
#include "config/windows.h"

namespace tarnwick::config {

namespace {

// The three panels share one look: frameless, transparent, fixed in size, off the taskbar and
// without focus; the overlay subsystem converts them into non-activating panels later.
shell::WindowConfig panel(const char* label, const char* title, double width, double height) {
  // Each panel loads the shared page with its label as the window query parameter, so "bubble"
  // loads index.html?window=bubble.
  return shell::WindowConfig{
      .label = label,
      .title = title,
      .url = std::string("index.html?window=") + label,
      .width = width,
      .height = height,
      .visible = false,
      .focus = false,
      .resizable = false,
      .decorations = false,
      .transparent = true,
      .shadow = false,
      .skip_taskbar = true,
  };
}

}  // namespace

std::vector<shell::WindowConfig> declared_windows() {
  const shell::WindowConfig main{
      .label = "main",
      .title = "TarnWick",
      .url = "index.html",
      .width = 1040,
      .height = 720,
      .visible = false,
      .min_width = 860,
      .min_height = 600,
      .center = true,
      .focus = true,
      .resizable = true,
      .decorations = true,
      .title_bar_style = shell::TitleBarStyle::Overlay,
      .hidden_title = true,
      .transparent = true,
      .material = shell::BackgroundMaterial::Sidebar,
      .shadow = true,
      .always_on_top = false,
      .accept_first_mouse = false,
      .skip_taskbar = true,
  };
  // bubble and review are set always on top; notch and review set accept_first_mouse. Everything
  // else comes from the panel template.
  auto bubble = panel("bubble", "TarnWick Bubble", 660, 104);
  bubble.always_on_top = true;
  auto notch = panel("notch", "TarnWick Notch", 220, 120);
  notch.accept_first_mouse = true;
  auto review = panel("review", "TarnWick Review", 480, 220);
  review.always_on_top = true;
  review.accept_first_mouse = true;
  // The order is main, bubble, notch, review.
  return {main, std::move(bubble), std::move(notch), std::move(review)};
}

}  // namespace tarnwick::config
