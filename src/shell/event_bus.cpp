/*
 * Routes named events to native listeners and to pages. emit, emit_to and emit_from_page each
 * build an Event that differs only in its target or source window, and hand it to dispatch.
 * dispatch checks the name, then copies the matching listeners out of the map under the lock,
 * erasing once-registrations as it copies them. It calls the page sink and then those copies with
 * the lock released. Listener ids come from a counter that starts at 1, and this code never reuses
 * one.
 */
#include "shell/event_bus.h"

#include <cctype>

namespace tarnwick::shell {

EventBus::EventBus(PageSink page_sink, WindowExists window_exists)
    : page_sink_(std::move(page_sink)), window_exists_(std::move(window_exists)) {}

// A name passes when it is non-empty and each byte is an ASCII letter or digit or one of - / : _.
// For example "app:ready" passes and "app ready" fails on the space. The cast to unsigned char
// keeps std::isalnum defined for bytes above 127.
std::expected<void, std::string> EventBus::check_name(std::string_view name) {
  const bool valid = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' ||
           c == '_';
  });
  if (valid) return {};
  return std::unexpected(
      std::string("only alphanumeric, '-', '/', ':', '_' permitted for event names"));
}

std::expected<void, std::string> EventBus::emit(std::string_view name, nlohmann::json payload) {
  return dispatch(Event{std::string(name), std::move(payload), std::nullopt, std::nullopt});
}

std::expected<void, std::string> EventBus::emit_to(std::string_view label, std::string_view name,
                                                   nlohmann::json payload) {
  // Without a window check any label is accepted. With one, an unknown label fails before the
  // event name is even checked.
  if (window_exists_ && !window_exists_(label)) {
    return std::unexpected("window not found: " + std::string(label));
  }
  return dispatch(Event{std::string(name), std::move(payload), std::string(label), std::nullopt});
}

std::expected<void, std::string> EventBus::emit_from_page(std::string_view window,
                                                          std::string_view name,
                                                          nlohmann::json payload) {
  return dispatch(Event{std::string(name), std::move(payload), std::nullopt, std::string(window)});
}

EventBus::ListenerId EventBus::listen(std::string name, Listener listener) {
  std::lock_guard lock(mutex_);
  const auto id = next_id_++;
  listeners_.emplace(id, Registration{std::move(name), std::move(listener), false});
  return id;
}

EventBus::ListenerId EventBus::once(std::string name, Listener listener) {
  std::lock_guard lock(mutex_);
  const auto id = next_id_++;
  listeners_.emplace(id, Registration{std::move(name), std::move(listener), true});
  return id;
}

void EventBus::unlisten(ListenerId id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

std::expected<void, std::string> EventBus::dispatch(Event event) {
  // An invalid name fails before any listener is looked at, so neither the pages nor the native
  // listeners hear it.
  if (auto valid = check_name(event.name); !valid) return valid;
  std::vector<Listener> matching;
  {
    std::lock_guard lock(mutex_);
    for (auto it = listeners_.begin(); it != listeners_.end();) {
      if (it->second.name != event.name) {
        ++it;
        continue;
      }
      matching.push_back(it->second.listener);
      // Once-registrations are erased while the lock is still held, so two threads emitting the
      // same name together cannot both run the same once-listener.
      it = it->second.once ? listeners_.erase(it) : std::next(it);
    }
  }
  // Pages hear the event before native listeners do, and the sink gets every event whatever its
  // target.
  if (page_sink_) page_sink_(event);
  // The copies are what get called. A listener unlistened during this dispatch may still run this
  // once, and one added during it waits for the next event.
  for (const auto& listener : matching) listener(event);
  return {};
}

}  // namespace tarnwick::shell
