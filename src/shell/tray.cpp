#include "shell/tray.h"

#include <algorithm>
#include <utility>

namespace tarnwick::shell {

TrayIcon::TrayIcon(std::string id, std::string tooltip, ClickHandler on_click)
    : id_(std::move(id)), tooltip_(std::move(tooltip)), on_click_(std::move(on_click)) {}

std::expected<void, std::string> TrayIcon::set_icon(TrayImage image, bool as_template) {
  std::lock_guard lock(mutex_);
  if (as_template && refuse_template_) {
    return std::unexpected(std::string("template images are not supported"));
  }
  icon_ = std::move(image);
  icon_is_template_ = as_template;
  return {};
}

std::optional<TrayImage> TrayIcon::icon() const {
  std::lock_guard lock(mutex_);
  return icon_;
}

bool TrayIcon::icon_is_template() const {
  std::lock_guard lock(mutex_);
  return icon_is_template_;
}

void TrayIcon::set_visible(bool visible) {
  std::lock_guard lock(mutex_);
  visible_ = visible;
}

bool TrayIcon::visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}

std::expected<std::optional<TrayRect>, std::string> TrayIcon::rect() const {
  std::lock_guard lock(mutex_);
  return rect_;
}

void TrayIcon::deliver(const TrayEvent& event) const {
  if (on_click_) on_click_(event);
}

void TrayIcon::report_unavailable() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    if (std::exchange(unavailable_, true)) return;
    handler = on_unavailable_;
  }
  if (handler) handler();
}

void TrayIcon::on_unavailable(std::function<void()> handler) {
  {
    std::lock_guard lock(mutex_);
    on_unavailable_ = handler;
    if (!unavailable_) return;
  }
  if (handler) handler();
}

bool TrayIcon::unavailable() const {
  std::lock_guard lock(mutex_);
  return unavailable_;
}

void TrayIcon::set_rect_for_testing(std::optional<TrayRect> rect) {
  std::lock_guard lock(mutex_);
  rect_ = rect;
}

void TrayIcon::refuse_template_images_for_testing(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_template_ = refuse;
}

std::expected<std::shared_ptr<TrayIcon>, std::string> TrayRegistry::create(
    std::string id, std::string tooltip, TrayIcon::ClickHandler on_click) {
  std::lock_guard lock(mutex_);
  const bool taken =
      std::any_of(icons_.begin(), icons_.end(), [&](const auto& icon) { return icon->id() == id; });
  if (taken) return std::unexpected("a tray icon with id " + id + " exists already");
  auto icon = std::make_shared<TrayIcon>(std::move(id), std::move(tooltip), std::move(on_click));
  icons_.push_back(icon);
  return icon;
}

std::shared_ptr<TrayIcon> TrayRegistry::get(std::string_view id) const {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(icons_.begin(), icons_.end(),
                               [&](const auto& icon) { return icon->id() == id; });
  return it == icons_.end() ? nullptr : *it;
}

std::shared_ptr<TrayIcon> TrayRegistry::remove(std::string_view id) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(icons_.begin(), icons_.end(),
                               [&](const auto& icon) { return icon->id() == id; });
  if (it == icons_.end()) return nullptr;
  auto removed = *it;
  icons_.erase(it);
  return removed;
}

std::shared_ptr<TrayIcon> TrayRegistry::first() const {
  std::lock_guard lock(mutex_);
  return icons_.empty() ? nullptr : icons_.front();
}

void TrayRegistry::on_menu_event(MenuHandler handler) {
  std::lock_guard lock(mutex_);
  menu_handlers_.push_back(std::move(handler));
}

void TrayRegistry::deliver_menu_event(std::string_view item_id) const {
  std::vector<MenuHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    handlers = menu_handlers_;
  }
  for (const auto& handler : handlers) handler(item_id);
}

std::expected<void, std::string> TrayRegistry::popup_menu(std::string_view,
                                                          std::vector<MenuItem> menu) {
  std::lock_guard lock(mutex_);
  last_popup_ = std::move(menu);
  return {};
}

std::optional<std::vector<MenuItem>> TrayRegistry::take_popup() {
  std::lock_guard lock(mutex_);
  return std::exchange(last_popup_, std::nullopt);
}

}  // namespace tarnwick::shell
