#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screens.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::panels {

// The run-time panel classes of the windows that float above other applications without
// activating the app.
enum class PanelClass { Notch, Bubble, Review };

// What a class answers and the settings its owner gives a panel of it right after the conversion,
// in the platform's values.
struct PanelClassTraits {
  std::string_view class_name;
  std::string_view label;
  bool can_become_key;
  int level;
  uint64_t behavior;
  uint64_t mask;
  // The overlay sets its opacity with its background instead.
  bool sends_opaque;
};

const PanelClassTraits& panel_class_traits(PanelClass panel_class);

// A converted window, looked up by label. Its operations act on the window registry, which the
// backend draws from; main thread only. Cheap to copy; it holds the label only.
class Panel {
 public:
  // The panel registered under `label`; none before the window was converted.
  static std::optional<Panel> find(shell::App& app, std::string_view label);

  const std::string& label() const { return label_; }
  bool is_visible() const;
  void show();
  void order_front_regardless();
  void hide();
  int level() const;
  int64_t window_number() const;
  void set_level(int level);
  void set_has_shadow(bool shadow);
  void set_opaque(bool opaque);
  void set_released_when_closed(bool released);
  void set_collection_behavior(uint64_t behavior);
  void set_style_mask(uint64_t mask);
  // Clear background and not opaque (or the window background and opaque).
  void set_transparent(bool transparent);
  void set_title_bar_transparent_and_hidden();
  // The frame in global screen coordinates (logical points, y up).
  platform::ScreenRect frame() const;
  void set_frame(const platform::ScreenRect& frame);
  void set_ignores_mouse_events(bool ignore);
  void set_accepts_mouse_moved_events(bool accept);
  void make_key_window();

 private:
  friend std::expected<Panel, std::string> convert_to_panel(shell::App&, std::string_view,
                                                            PanelClass);
  Panel(shell::App& app, std::string label) : app_(&app), label_(std::move(label)) {}
  template <typename Change>
  void update(Change change);

  shell::App* app_;
  std::string label_;
};

// Converts the window `label` in place into a floating panel of `panel_class` and registers it;
// the window keeps its identity, frame and web view. Main thread only.
std::expected<Panel, std::string> convert_to_panel(shell::App& app, std::string_view label,
                                                   PanelClass panel_class);

// The settings of `panel_class` in their order: shadow, opacity, release on close, level,
// collection behaviour, style mask.
void apply_panel_settings(Panel& panel, PanelClass panel_class);

}  // namespace tarnwick::panels
