#include "shell/gtk/x11_focus.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>

#include "shell/gtk/x11_focus_history.h"
#include "shell/gtk/x11_windows.h"

namespace tarnwick::shell::gtk {

namespace {

// The system-wide element has no window; a focused element is one window.
class WindowElement final : public platform::AxElement {
 public:
  explicit WindowElement(std::optional<X11Window> window) : window_(window) {}
  const std::optional<X11Window>& window() const { return window_; }

 private:
  std::optional<X11Window> window_;
};

const WindowElement& ours(const platform::AxElement& element) {
  return static_cast<const WindowElement&>(element);
}

// A process that exists, whether or not this one may signal it.
bool process_exists(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

X11Applications::X11Applications(std::shared_ptr<X11Windows> windows)
    : windows_(std::move(windows)) {}

std::optional<platform::RunningApplication> X11Applications::frontmost_application() {
  const auto active = windows_->active_window();
  if (!active) return std::nullopt;
  const auto pid = windows_->window_pid(*active);
  if (!pid) return std::nullopt;
  return platform::RunningApplication{*pid, windows_->window_class(*active)};
}

std::optional<platform::RunningApplication> X11Applications::running_application(pid_t pid) {
  if (!process_exists(pid)) return std::nullopt;
  // The active window first: the application asked about is most often the one in front.
  std::vector<X11Window> candidates;
  if (auto active = windows_->active_window()) candidates.push_back(*active);
  for (const auto window : windows_->client_windows()) candidates.push_back(window);
  for (const auto window : candidates) {
    if (windows_->window_pid(window) == pid) return {{pid, windows_->window_class(window)}};
  }
  return platform::RunningApplication{pid, std::nullopt};
}

std::vector<platform::RunningApplication> X11Applications::running_applications_with_bundle_id(
    std::string_view bundle_id) {
  std::vector<platform::RunningApplication> found;
  for (const auto window : windows_->client_windows()) {
    if (windows_->window_class(window) != bundle_id) continue;
    const auto pid = windows_->window_pid(window);
    if (!pid || std::ranges::find(found, *pid, &platform::RunningApplication::pid) != found.end())
      continue;
    found.push_back({*pid, std::string(bundle_id)});
  }
  return found;
}

bool X11Applications::activate(pid_t pid, platform::ActivationOptions) {
  std::vector<X11Window> candidates;
  if (auto active = windows_->active_window()) candidates.push_back(*active);
  for (const auto window : windows_->client_windows()) candidates.push_back(window);
  for (const auto window : candidates) {
    if (windows_->window_pid(window) == pid) return windows_->activate(window);
  }
  return false;
}

X11Accessibility::X11Accessibility(std::shared_ptr<X11Windows> windows,
                                   std::shared_ptr<X11FocusHistory> history)
    : windows_(std::move(windows)), history_(std::move(history)) {}

std::unique_ptr<platform::AxElement> X11Accessibility::create_system_wide() {
  return std::make_unique<WindowElement>(std::nullopt);
}

std::expected<std::unique_ptr<platform::AxElement>, platform::AxError>
X11Accessibility::copy_focused_element(const platform::AxElement& element) {
  // Only the system-wide element answers; a window has no focused child here.
  if (ours(element).window()) return std::unexpected(platform::AX_NO_VALUE);
  const auto active = windows_->active_window();
  if (!active) return std::unique_ptr<platform::AxElement>();
  return std::make_unique<WindowElement>(*active);
}

std::unique_ptr<platform::AxElement>
X11Accessibility::copy_last_focused_element_of_other_application() {
  if (!history_) return nullptr;
  const auto window = history_->last_window_of_other_application();
  if (!window) return nullptr;
  return std::make_unique<WindowElement>(*window);
}

std::expected<pid_t, platform::AxError> X11Accessibility::element_pid(
    const platform::AxElement& element) {
  const auto& window = ours(element).window();
  if (!window) return std::unexpected(platform::AX_FAILURE);
  if (auto pid = windows_->window_pid(*window)) return *pid;
  return std::unexpected(platform::AX_NO_VALUE);
}

platform::AxError X11Accessibility::set_focused(const platform::AxElement& element, bool focused) {
  const auto& window = ours(element).window();
  if (!window || !focused) return platform::AX_FAILURE;
  return windows_->focus(*window) ? platform::AX_SUCCESS : platform::AX_FAILURE;
}

}  // namespace tarnwick::shell::gtk
