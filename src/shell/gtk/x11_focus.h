#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"
#include "platform/applications.h"

namespace tarnwick::shell::gtk {

class X11FocusHistory;
class X11Windows;

// The running applications of an X11 desktop, told apart by the processes that own its windows:
// the frontmost is the owner of the active window, an application's identifier is its windows'
// class, and activating an application activates its first window. Thread-safe.
class X11Applications final : public platform::Applications {
 public:
  explicit X11Applications(std::shared_ptr<X11Windows> windows);

  std::optional<platform::RunningApplication> frontmost_application() override;
  std::optional<platform::RunningApplication> running_application(pid_t pid) override;
  std::vector<platform::RunningApplication> running_applications_with_bundle_id(
      std::string_view bundle_id) override;
  bool activate(pid_t pid, platform::ActivationOptions options) override;

 private:
  std::shared_ptr<X11Windows> windows_;
};

// Where the keyboard focus is on an X11 desktop, in the terms of the Accessibility API: the
// focused element is the active window, owned by the process that owns the window, and focusing
// it gives that window the keyboard focus again. X11 asks no permission for any of it, so the
// process is always trusted. Thread-safe.
class X11Accessibility final : public platform::Accessibility {
 public:
  // Without a focus history, no earlier focus of another application is known.
  X11Accessibility(std::shared_ptr<X11Windows> windows,
                   std::shared_ptr<X11FocusHistory> history = nullptr);

  bool is_process_trusted() override { return true; }
  bool is_process_trusted_with_prompt(bool) override { return true; }
  std::unique_ptr<platform::AxElement> create_system_wide() override;
  std::expected<std::unique_ptr<platform::AxElement>, platform::AxError> copy_focused_element(
      const platform::AxElement& element) override;
  std::unique_ptr<platform::AxElement> copy_last_focused_element_of_other_application() override;
  std::expected<pid_t, platform::AxError> element_pid(const platform::AxElement& element) override;
  platform::AxError set_focused(const platform::AxElement& element, bool focused) override;

 private:
  std::shared_ptr<X11Windows> windows_;
  std::shared_ptr<X11FocusHistory> history_;
};

}  // namespace tarnwick::shell::gtk
