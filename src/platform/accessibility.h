#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <memory>

namespace tarnwick::platform {

// A result code of the Accessibility API; 0 is success.
using AxError = int32_t;
inline constexpr AxError AX_SUCCESS = 0;
inline constexpr AxError AX_FAILURE = -25200;
// The API is disabled for this process: it is not trusted for Accessibility.
inline constexpr AxError AX_API_DISABLED = -25204;
inline constexpr AxError AX_NO_VALUE = -25212;

// One owned reference to an Accessibility element (the system-wide element or a control of some
// application); the reference is released when the object is destroyed. Opaque to callers.
class AxElement {
 public:
  virtual ~AxElement() = default;
};

// The Accessibility API: the process's trust and the focused element of the system. Calls may
// come from any thread; implementations are thread-safe.
class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether the process is trusted, asked without any prompt.
  virtual bool is_process_trusted() = 0;
  // As above with the "AXTrustedCheckOptionPrompt" option: with `prompt` true the system shows
  // its permission prompt when the process is not trusted. The answer is the trust at call time.
  virtual bool is_process_trusted_with_prompt(bool prompt) = 0;
  // The system-wide element; null when the system cannot create it.
  virtual std::unique_ptr<AxElement> create_system_wide() = 0;
  // The element's "AXFocusedUIElement" attribute. Success may still carry no element (null).
  virtual std::expected<std::unique_ptr<AxElement>, AxError> copy_focused_element(
      const AxElement& element) = 0;
  // The element that last had the keyboard focus in an application other than this process, as it
  // was then; null when no other application has had the focus since this process started, or
  // the element is gone. Where a click into one of this process's own windows takes the focus
  // from the application the user works in (a desktop without non-activating panels), that
  // application is still found here.
  virtual std::unique_ptr<AxElement> copy_last_focused_element_of_other_application() = 0;
  // The identifier of the process that owns the element.
  virtual std::expected<pid_t, AxError> element_pid(const AxElement& element) = 0;
  // Sets the element's "AXFocused" attribute; gives the call's result code.
  virtual AxError set_focused(const AxElement& element, bool focused) = 0;
};

}  // namespace tarnwick::platform
