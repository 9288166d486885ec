#pragma once

#include <atomic>
#include <memory>

namespace tarnwick::platform {
class Accessibility;
class AxElement;
}  // namespace tarnwick::platform
namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::text::ax::macos {

// Set the first time the trust check runs with the prompt; never reset in production.
extern std::atomic<bool> PROMPT_INVOKED;

enum class Prompt { No, Yes };

// The Accessibility element that had the keyboard focus when a dictation started. Owns one
// reference to it, released when destroyed; moved from owner to owner, and duplicated only on
// purpose through `retain`. Thread-safe as the Accessibility service is.
class FocusedElement {
 public:
  FocusedElement(std::shared_ptr<platform::Accessibility> accessibility,
                 std::shared_ptr<const platform::AxElement> element);
  FocusedElement(FocusedElement&&) noexcept = default;
  FocusedElement& operator=(FocusedElement&&) noexcept = default;
  FocusedElement(const FocusedElement&) = delete;
  FocusedElement& operator=(const FocusedElement&) = delete;

  // Gives the element the keyboard focus again; true when the platform reports success.
  bool refocus() const;
  // A second reference to the same element.
  FocusedElement retain() const;

 private:
  std::shared_ptr<platform::Accessibility> accessibility_;
  std::shared_ptr<const platform::AxElement> element_;
};

// Whether this process may use the Accessibility API. With `Prompt::Yes` the system shows its
// permission prompt when it is not. Without the prompt, after a prompt in this process, a grant
// that the trust query does not show yet is noticed through a probe of the focused element.
bool is_accessibility_trusted(platform::Accessibility& accessibility, Prompt prompt);

// Forgets an earlier prompt, as a fresh process would. For tests.
void reset_prompt_invoked_for_testing();

}  // namespace tarnwick::text::ax::macos
