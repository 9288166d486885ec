#include "text/ax/macos.h"

#include "platform/accessibility.h"

namespace tarnwick::text::ax::macos {

std::atomic<bool> PROMPT_INVOKED{false};

FocusedElement::FocusedElement(std::shared_ptr<platform::Accessibility> accessibility,
                               std::shared_ptr<const platform::AxElement> element)
    : accessibility_(std::move(accessibility)), element_(std::move(element)) {}

bool FocusedElement::refocus() const {
  return accessibility_->set_focused(*element_, true) == platform::AX_SUCCESS;
}

FocusedElement FocusedElement::retain() const { return FocusedElement(accessibility_, element_); }

bool is_accessibility_trusted(platform::Accessibility& accessibility, Prompt prompt) {
  if (prompt == Prompt::Yes) {
    PROMPT_INVOKED.store(true);
    return accessibility.is_process_trusted_with_prompt(true);
  }
  if (accessibility.is_process_trusted()) return true;
  if (!PROMPT_INVOKED.load()) return false;
  // After the prompt the trust query can keep answering false for a while although the user has
  // granted access; the API itself then already works, and only refuses when it is disabled.
  const auto system_wide = accessibility.create_system_wide();
  if (!system_wide) return accessibility.is_process_trusted();
  const auto focused = accessibility.copy_focused_element(*system_wide);
  return focused.has_value() || focused.error() != platform::AX_API_DISABLED;
}

void reset_prompt_invoked_for_testing() { PROMPT_INVOKED.store(false); }

}  // namespace tarnwick::text::ax::macos
