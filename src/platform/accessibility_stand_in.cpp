#include "platform/accessibility_stand_in.h"

#include <unistd.h>

namespace tarnwick::platform {

namespace {

class StandInElement final : public AxElement {
 public:
  StandInElement(std::optional<pid_t> owner, AxError pid_error, bool system_wide,
                 std::shared_ptr<std::atomic<int>> live)
      : owner_(owner), pid_error_(pid_error), system_wide_(system_wide), live_(std::move(live)) {
    ++*live_;
  }
  StandInElement(const StandInElement&) = delete;
  StandInElement& operator=(const StandInElement&) = delete;
  ~StandInElement() override { --*live_; }

  std::optional<pid_t> owner() const { return owner_; }
  AxError pid_error() const { return pid_error_; }
  bool system_wide() const { return system_wide_; }

 private:
  std::optional<pid_t> owner_;
  AxError pid_error_;
  bool system_wide_;
  std::shared_ptr<std::atomic<int>> live_;
};

}  // namespace

StandInAccessibility::StandInAccessibility()
    : live_elements_(std::make_shared<std::atomic<int>>(0)) {}

bool StandInAccessibility::is_process_trusted() {
  std::lock_guard lock(mutex_);
  return trusted_;
}

bool StandInAccessibility::is_process_trusted_with_prompt(bool prompt) {
  std::lock_guard lock(mutex_);
  if (prompt) ++prompts_;
  return trusted_;
}

std::unique_ptr<AxElement> StandInAccessibility::create_system_wide() {
  std::lock_guard lock(mutex_);
  ++system_wide_requests_;
  if (!system_wide_available_) return nullptr;
  return make_element(std::nullopt, AX_FAILURE, /*system_wide=*/true);
}

std::expected<std::unique_ptr<AxElement>, AxError> StandInAccessibility::copy_focused_element(
    const AxElement& element) {
  std::lock_guard lock(mutex_);
  // Only the system-wide element answers for the whole system; a control has no focused child here.
  if (!static_cast<const StandInElement&>(element).system_wide())
    return std::unexpected(AX_NO_VALUE);
  if (const auto* fails = std::get_if<CopyFails>(&focus_)) return std::unexpected(fails->error);
  if (const auto* control = std::get_if<FocusedControl>(&focus_)) {
    return make_element(control->owner, control->pid_error, /*system_wide=*/false);
  }
  return std::unique_ptr<AxElement>();
}

std::unique_ptr<AxElement> StandInAccessibility::copy_last_focused_element_of_other_application() {
  std::lock_guard lock(mutex_);
  if (!last_other_owner_) return nullptr;
  return make_element(*last_other_owner_, AX_FAILURE, /*system_wide=*/false);
}

std::expected<pid_t, AxError> StandInAccessibility::element_pid(const AxElement& element) {
  const auto& ours = static_cast<const StandInElement&>(element);
  if (!ours.owner()) return std::unexpected(ours.pid_error());
  return *ours.owner();
}

AxError StandInAccessibility::set_focused(const AxElement&, bool) {
  std::lock_guard lock(mutex_);
  ++refocus_requests_;
  return refocus_result_;
}

void StandInAccessibility::set_trusted(bool trusted) {
  std::lock_guard lock(mutex_);
  trusted_ = trusted;
}

void StandInAccessibility::focus_element_of(pid_t owner) {
  std::lock_guard lock(mutex_);
  focus_ = FocusedControl{owner};
  if (owner != ::getpid()) last_other_owner_ = owner;
}

void StandInAccessibility::focus_element_without_pid(AxError error) {
  std::lock_guard lock(mutex_);
  focus_ = FocusedControl{std::nullopt, error};
}

void StandInAccessibility::clear_focused_element() {
  std::lock_guard lock(mutex_);
  focus_ = NoFocus{};
}

void StandInAccessibility::fail_focused_element_copy(AxError error) {
  std::lock_guard lock(mutex_);
  focus_ = CopyFails{error};
}

void StandInAccessibility::set_system_wide_available(bool available) {
  std::lock_guard lock(mutex_);
  system_wide_available_ = available;
}

void StandInAccessibility::set_refocus_result(AxError result) {
  std::lock_guard lock(mutex_);
  refocus_result_ = result;
}

std::size_t StandInAccessibility::prompt_count() const {
  std::lock_guard lock(mutex_);
  return prompts_;
}

std::size_t StandInAccessibility::system_wide_requests() const {
  std::lock_guard lock(mutex_);
  return system_wide_requests_;
}

std::size_t StandInAccessibility::refocus_requests() const {
  std::lock_guard lock(mutex_);
  return refocus_requests_;
}

int StandInAccessibility::live_elements() const { return live_elements_->load(); }

std::unique_ptr<AxElement> StandInAccessibility::make_element(std::optional<pid_t> owner,
                                                              AxError pid_error, bool system_wide) {
  return std::make_unique<StandInElement>(owner, pid_error, system_wide, live_elements_);
}

}  // namespace tarnwick::platform
