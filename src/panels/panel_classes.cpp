#include "panels/panel_classes.h"

#include "platform/monitors.h"
#include "shell/app.h"

namespace tarnwick::panels {

namespace {

// Collection behaviour bits.
constexpr uint64_t CAN_JOIN_ALL_SPACES = 0x1;
constexpr uint64_t STATIONARY = 0x10;
constexpr uint64_t IGNORES_CYCLE = 0x40;
constexpr uint64_t FULL_SCREEN_AUXILIARY = 0x100;
// Style mask bits.
constexpr uint64_t NON_ACTIVATING_PANEL = 0x80;
constexpr uint64_t FULL_SIZE_CONTENT_VIEW = 0x8000;
// The status-window level; the review panel and the overlay stack one and two above it.
constexpr int STATUS_WINDOW_LEVEL = 25;

constexpr uint64_t EVERY_SPACE = CAN_JOIN_ALL_SPACES | IGNORES_CYCLE | FULL_SCREEN_AUXILIARY;

constexpr PanelClassTraits NOTCH{"TarnWickNotchPanel",
                                 "notch",
                                 true,
                                 STATUS_WINDOW_LEVEL + 2,
                                 EVERY_SPACE | STATIONARY,
                                 NON_ACTIVATING_PANEL | FULL_SIZE_CONTENT_VIEW,
                                 false};
constexpr PanelClassTraits BUBBLE{
    "TarnWickBubblePanel", "bubble", false, STATUS_WINDOW_LEVEL, EVERY_SPACE,
    NON_ACTIVATING_PANEL,  true};
constexpr PanelClassTraits REVIEW{
    "TarnWickReviewPanel", "review", true, STATUS_WINDOW_LEVEL + 1, EVERY_SPACE,
    NON_ACTIVATING_PANEL,  true};

}  // namespace

const PanelClassTraits& panel_class_traits(PanelClass panel_class) {
  switch (panel_class) {
    case PanelClass::Notch:
      return NOTCH;
    case PanelClass::Bubble:
      return BUBBLE;
    case PanelClass::Review:
      break;
  }
  return REVIEW;
}

std::optional<Panel> Panel::find(shell::App& app, std::string_view label) {
  const auto window = app.windows().get(label);
  if (!window || !window->panel) return std::nullopt;
  return Panel(app, std::string(label));
}

template <typename Change>
void Panel::update(Change change) {
  (void)app_->windows().update(label_, [&](shell::WindowState& window) {
    if (window.panel) change(window, *window.panel);
  });
}

bool Panel::is_visible() const {
  const auto window = app_->windows().get(label_);
  return window && window->visible;
}

// Ordering a panel front never activates the app, so the focus stays where it is.
void Panel::show() {
  update([](shell::WindowState& window, shell::PanelAttributes&) { window.visible = true; });
}

void Panel::order_front_regardless() { show(); }

void Panel::hide() {
  update([](shell::WindowState& window, shell::PanelAttributes& panel) {
    window.visible = false;
    window.focused = false;
    panel.key = false;
  });
}

int Panel::level() const {
  const auto window = app_->windows().get(label_);
  return window && window->panel ? window->panel->level : 0;
}

int64_t Panel::window_number() const {
  const auto window = app_->windows().get(label_);
  return window ? window->window_number : 0;
}

void Panel::set_level(int level) {
  update([level](shell::WindowState&, shell::PanelAttributes& panel) { panel.level = level; });
}

void Panel::set_has_shadow(bool shadow) {
  update([shadow](shell::WindowState& window, shell::PanelAttributes& panel) {
    panel.has_shadow = shadow;
    window.shadow = shadow;
  });
}

void Panel::set_opaque(bool opaque) {
  update([opaque](shell::WindowState&, shell::PanelAttributes& panel) { panel.opaque = opaque; });
}

void Panel::set_released_when_closed(bool released) {
  update([released](shell::WindowState&, shell::PanelAttributes& panel) {
    panel.released_when_closed = released;
  });
}

void Panel::set_collection_behavior(uint64_t behavior) {
  update([behavior](shell::WindowState&, shell::PanelAttributes& panel) {
    panel.behavior = behavior;
  });
}

void Panel::set_style_mask(uint64_t mask) {
  update([mask](shell::WindowState& window, shell::PanelAttributes& panel) {
    panel.mask = mask;
    window.decorations = false;
    window.resizable = false;
  });
}

void Panel::set_transparent(bool transparent) {
  update([transparent](shell::WindowState& window, shell::PanelAttributes& panel) {
    window.transparent = transparent;
    panel.opaque = !transparent;
  });
}

void Panel::set_title_bar_transparent_and_hidden() {
  update([](shell::WindowState&, shell::PanelAttributes& panel) {
    panel.title_bar_transparent = true;
    panel.title_hidden = true;
  });
}

platform::ScreenRect Panel::frame() const {
  const auto window = app_->windows().get(label_);
  if (!window) return {};
  return platform::from_desktop(app_->platform().screens->screens(),
                                {window->x, window->y, window->width, window->height});
}

void Panel::set_frame(const platform::ScreenRect& frame) {
  const auto desktop = platform::to_desktop(app_->platform().screens->screens(), frame);
  update([&desktop](shell::WindowState& window, shell::PanelAttributes&) {
    window.x = desktop.x;
    window.y = desktop.y;
    window.width = desktop.width;
    window.height = desktop.height;
  });
}

void Panel::set_ignores_mouse_events(bool ignore) {
  update([ignore](shell::WindowState& window, shell::PanelAttributes&) {
    window.click_through = ignore;
  });
}

void Panel::set_accepts_mouse_moved_events(bool accept) {
  update([accept](shell::WindowState&, shell::PanelAttributes& panel) {
    panel.accepts_mouse_moved = accept;
  });
}

// Key without activating the app: keystrokes reach the panel while the other application stays
// active. A class that cannot become key ignores it.
void Panel::make_key_window() {
  update([](shell::WindowState& window, shell::PanelAttributes& panel) {
    if (!panel.can_become_key) return;
    panel.key = true;
    window.focused = true;
  });
}

std::expected<Panel, std::string> convert_to_panel(shell::App& app, std::string_view label,
                                                   PanelClass panel_class) {
  const auto& traits = panel_class_traits(panel_class);
  const bool converted = app.windows().update(label, [&traits](shell::WindowState& window) {
    window.panel = shell::PanelAttributes{
        .panel_class = std::string(traits.class_name),
        .can_become_key = traits.can_become_key,
        .floating = true,
        .has_shadow = window.shadow,
        .opaque = !window.transparent,
    };
  });
  if (!converted) {
    return std::unexpected("Failed to get NSWindow: WindowNotFound(\"" + std::string(label) +
                           "\")");
  }
  return Panel(app, std::string(label));
}

void apply_panel_settings(Panel& panel, PanelClass panel_class) {
  const auto& traits = panel_class_traits(panel_class);
  panel.set_has_shadow(false);
  if (traits.sends_opaque) panel.set_opaque(false);
  panel.set_released_when_closed(false);
  panel.set_level(traits.level);
  panel.set_collection_behavior(traits.behavior);
  panel.set_style_mask(traits.mask);
}

}  // namespace tarnwick::panels
