#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

// A decoded picture: `rgba` holds width × height pixels of four bytes, row by row.
struct TrayImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// Where a status item sits on screen, in physical pixels.
struct TrayRect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Down, Up };

// What the pointer did to a status item.
struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  MouseButtonState state = MouseButtonState::Up;
};

// One entry of a native menu; a separator has no id and no label.
struct MenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
  bool separator = false;

  static MenuItem separator_line() { return {{}, {}, false, true}; }
  bool operator==(const MenuItem&) const = default;
};

// One menu-bar status item. The headless backend keeps its state; the icon is shown by the
// desktop on its main thread. Thread-safe.
class TrayIcon {
 public:
  using ClickHandler = std::function<void(const TrayEvent&)>;

  TrayIcon(std::string id, std::string tooltip, ClickHandler on_click);

  const std::string& id() const { return id_; }
  const std::string& tooltip() const { return tooltip_; }

  // As a template image the desktop tints the shape (the alpha channel) for light and dark
  // menu bars. Fails when the desktop refuses the picture.
  std::expected<void, std::string> set_icon(TrayImage image, bool as_template);
  std::optional<TrayImage> icon() const;
  bool icon_is_template() const;

  void set_visible(bool visible);
  bool visible() const;

  // None until the desktop has placed the item.
  std::expected<std::optional<TrayRect>, std::string> rect() const;

  // Plays a pointer event as the desktop would: the click handler hears it.
  void deliver(const TrayEvent& event) const;

  // The desktop reports that it cannot show the item: nothing on it shows status items. The
  // handler of `on_unavailable` hears the first report, on the reporting thread; one given after
  // the report hears it at once.
  void report_unavailable();
  void on_unavailable(std::function<void()> handler);
  // Whether the desktop has reported that it cannot show the item.
  bool unavailable() const;

  // Stand-in controls: the desktop places the item, or refuses template images.
  void set_rect_for_testing(std::optional<TrayRect> rect);
  void refuse_template_images_for_testing(bool refuse);

 private:
  const std::string id_;
  const std::string tooltip_;
  const ClickHandler on_click_;

  mutable std::mutex mutex_;
  // Guarded by mutex_:
  std::optional<TrayImage> icon_;
  bool icon_is_template_ = false;
  bool visible_ = true;
  std::optional<TrayRect> rect_;
  bool refuse_template_ = false;
  bool unavailable_ = false;
  std::function<void()> on_unavailable_;
};

// The app's status items by id, the application-wide native-menu events and the pop-up menus.
// Thread-safe; handlers run on the thread that delivers the event (the main thread, by the app's
// own rule), outside the registry's lock.
class TrayRegistry {
 public:
  using MenuHandler = std::function<void(std::string_view item_id)>;

  // Fails when an item with that id exists already.
  std::expected<std::shared_ptr<TrayIcon>, std::string> create(std::string id, std::string tooltip,
                                                               TrayIcon::ClickHandler on_click);
  std::shared_ptr<TrayIcon> get(std::string_view id) const;
  // Takes the item out of the registry; the desktop then removes it. Null when absent.
  std::shared_ptr<TrayIcon> remove(std::string_view id);
  // The first item created and still present: the one the headless controls click.
  std::shared_ptr<TrayIcon> first() const;

  // Hears the chosen item of every native menu of the program.
  void on_menu_event(MenuHandler handler);
  // Plays the choice of a menu item as the desktop would.
  void deliver_menu_event(std::string_view item_id) const;

  // Shows `menu` over the window at the pointer; the headless backend remembers it as the
  // menu on screen until the next pop-up, and never fails.
  std::expected<void, std::string> popup_menu(std::string_view window_label,
                                              std::vector<MenuItem> menu);
  // The menu on screen, taken away as the desktop closes it.
  std::optional<std::vector<MenuItem>> take_popup();

 private:
  mutable std::mutex mutex_;
  // Guarded by mutex_:
  std::vector<std::shared_ptr<TrayIcon>> icons_;
  std::vector<MenuHandler> menu_handlers_;
  std::optional<std::vector<MenuItem>> last_popup_;
};

}  // namespace tarnwick::shell
