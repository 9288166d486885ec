#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

// Where an event comes from and goes to. `target` empty means every window.
struct Event {
  std::string name;
  nlohmann::json payload;
  std::optional<std::string> target;
  std::optional<std::string> source_window;  // set when a page sent it
};

// Named events between native code and pages. Listeners run synchronously on the emitting thread,
// outside the bus's lock, so a listener may emit in turn. Thread-safe.
class EventBus {
 public:
  using ListenerId = uint64_t;
  using Listener = std::function<void(const Event&)>;
  using PageSink = std::function<void(const Event&)>;
  using WindowExists = std::function<bool(std::string_view label)>;

  EventBus(PageSink page_sink, WindowExists window_exists);

  std::expected<void, std::string> emit(std::string_view name, nlohmann::json payload);
  std::expected<void, std::string> emit_to(std::string_view label, std::string_view name,
                                           nlohmann::json payload);
  // An event sent by the page of `window`: native listeners hear it and, as with any broadcast,
  // every page does too.
  std::expected<void, std::string> emit_from_page(std::string_view window, std::string_view name,
                                                  nlohmann::json payload);

  // Hears every occurrence of `name`, whoever sent it and whichever window it targets.
  ListenerId listen(std::string name, Listener listener);
  // Hears the next occurrence only.
  ListenerId once(std::string name, Listener listener);
  void unlisten(ListenerId id);

  static std::expected<void, std::string> check_name(std::string_view name);

 private:
  std::expected<void, std::string> dispatch(Event event);

  struct Registration {
    std::string name;
    Listener listener;
    bool once;
  };

  PageSink page_sink_;
  WindowExists window_exists_;
  std::mutex mutex_;
  std::map<ListenerId, Registration> listeners_;  // guarded by mutex_
  ListenerId next_id_ = 1;                        // guarded by mutex_
};

}  // namespace tarnwick::shell
