#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "platform/accessibility.h"

namespace tarnwick::platform {

// The Accessibility API as an in-process stand-in (Linux has no such service): trust that tests
// set, a focused element that tests place in a process, and counts of what was asked so tests can
// see which calls were made. Untrusted and without a focused element at first. Thread-safe.
class StandInAccessibility final : public Accessibility {
 public:
  StandInAccessibility();

  bool is_process_trusted() override;
  bool is_process_trusted_with_prompt(bool prompt) override;
  std::unique_ptr<AxElement> create_system_wide() override;
  std::expected<std::unique_ptr<AxElement>, AxError> copy_focused_element(
      const AxElement& element) override;
  std::unique_ptr<AxElement> copy_last_focused_element_of_other_application() override;
  std::expected<pid_t, AxError> element_pid(const AxElement& element) override;
  AxError set_focused(const AxElement& element, bool focused) override;

  void set_trusted(bool trusted);
  // A control of process `owner` has the keyboard focus; unless `owner` is this process, it is
  // also the last focused element of another application from now on.
  void focus_element_of(pid_t owner);
  // A control has the focus, but asking for its process fails with `error`.
  void focus_element_without_pid(AxError error = AX_FAILURE);
  // Nothing has the keyboard focus: the attribute copy succeeds with no element.
  void clear_focused_element();
  // The attribute copy fails with `error`.
  void fail_focused_element_copy(AxError error);
  void set_system_wide_available(bool available);
  // What setting "AXFocused" answers from now on.
  void set_refocus_result(AxError result);

  std::size_t prompt_count() const;
  std::size_t system_wide_requests() const;
  std::size_t refocus_requests() const;
  // Element references handed out and not yet released.
  int live_elements() const;

 private:
  struct NoFocus {};
  struct FocusedControl {
    std::optional<pid_t> owner;
    AxError pid_error = AX_FAILURE;
  };
  struct CopyFails {
    AxError error;
  };

  std::unique_ptr<AxElement> make_element(std::optional<pid_t> owner, AxError pid_error,
                                          bool system_wide);

  mutable std::mutex mutex_;
  bool trusted_ = false;
  std::variant<NoFocus, FocusedControl, CopyFails> focus_;
  std::optional<pid_t> last_other_owner_;
  bool system_wide_available_ = true;
  AxError refocus_result_ = AX_SUCCESS;
  std::size_t prompts_ = 0;
  std::size_t system_wide_requests_ = 0;
  std::size_t refocus_requests_ = 0;
  // Shared with the elements, which may outlive the stand-in.
  std::shared_ptr<std::atomic<int>> live_elements_;
};

}  // namespace tarnwick::platform
