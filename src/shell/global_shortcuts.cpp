/*
 * Keeps registered shortcuts as parsed accelerators paired with shared handlers, in a vector under
 * a mutex. Every entry point parses its text first, so text that fails to parse never reaches the
 * list, and all comparisons are between parsed accelerators. deliver copies the matching handler's
 * shared pointer under the lock and calls it after releasing the lock, which keeps the handler
 * alive even if it unregisters itself.
 */
#include "shell/global_shortcuts.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarnwick::shell {

std::expected<void, std::string> GlobalShortcuts::register_shortcut(std::string_view accelerator,
                                                                    Handler handler) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return std::unexpected(parsed.error());
  std::lock_guard lock(mutex_);
  for (const auto& registration : registrations_) {
    // Duplicates are refused here, so at most one registration ever matches a given accelerator in
    // the lookups below.
    if (registration.accelerator == *parsed) {
      return std::unexpected(fmt::format("'{}' is already registered", parsed->to_string()));
    }
  }
  registrations_.push_back(
      {std::move(*parsed), std::make_shared<const Handler>(std::move(handler))});
  return {};
}

std::expected<void, std::string> GlobalShortcuts::unregister(std::string_view accelerator) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return std::unexpected(parsed.error());
  std::lock_guard lock(mutex_);
  // erase_if returns how many entries it removed. Zero means nothing matched, and the error then
  // names the parsed accelerator's text rather than what the caller typed.
  const auto removed = std::erase_if(registrations_, [&](const Registration& registration) {
    return registration.accelerator == *parsed;
  });
  if (removed == 0)
    return std::unexpected(fmt::format("'{}' is not registered", parsed->to_string()));
  return {};
}

bool GlobalShortcuts::is_registered(std::string_view accelerator) const {
  auto parsed = parse_accelerator(accelerator);
  // Text that fails to parse is reported as not registered rather than as an error.
  if (!parsed) return false;
  std::lock_guard lock(mutex_);
  return std::any_of(
      registrations_.begin(), registrations_.end(),
      [&](const Registration& registration) { return registration.accelerator == *parsed; });
}

std::vector<std::string> GlobalShortcuts::registered() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const auto& registration : registrations_)
    texts.push_back(registration.accelerator.to_string());
  return texts;
}

std::expected<void, std::string> GlobalShortcuts::deliver(std::string_view accelerator,
                                                          ShortcutState state) {
  auto parsed = parse_accelerator(accelerator);
  if (!parsed) return std::unexpected(parsed.error());
  std::shared_ptr<const Handler> handler;
  {
    std::lock_guard lock(mutex_);
    for (const auto& registration : registrations_) {
      if (registration.accelerator == *parsed) handler = registration.handler;
    }
  }
  // At most one registration matches, because register_shortcut refuses duplicates.
  if (!handler)
    return std::unexpected(fmt::format("no shortcut is registered for '{}'", parsed->to_string()));
  (*handler)(*parsed, state);
  return {};
}

}  // namespace tarnwick::shell
