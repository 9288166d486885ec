#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/key_events.h"
#include "runtime/clock.h"

namespace tarnwick::platform {

// Synthetic key events as an in-process stand-in (no keyboard event tap on a headless Linux):
// posted events are recorded with the time on the shared clock, modifier keys are held as tests
// say, and event or source creation can be made to fail. Thread-safe.
class StandInKeyEvents final : public KeyEvents {
 public:
  struct PostedKeyEvent {
    VirtualKey key;
    KeyDirection direction;
    EventFlags flags;
    EventSourceState source_state;
    EventTap tap;
    runtime::Clock::Instant at;
  };

  explicit StandInKeyEvents(std::shared_ptr<runtime::Clock> clock);

  EventFlags combined_modifier_flags() override;
  std::unique_ptr<KeyEventSource> create_source(EventSourceState state) override;
  void post(const KeyboardEvent& event, EventTap tap) override;

  // The user holds the keys of `flags` until `released_at` (for good when nullopt).
  void hold_modifiers(EventFlags flags, std::optional<runtime::Clock::Instant> released_at = {});
  void fail_source_creation(bool fail);
  // Creating events of that direction fails; nullopt lets both succeed again.
  void fail_keyboard_events(std::optional<KeyDirection> direction);

  std::vector<PostedKeyEvent> posted() const;
  std::size_t sources_created() const;

 private:
  class Source;
  std::optional<KeyDirection> failing_direction() const;

  std::shared_ptr<runtime::Clock> clock_;
  mutable std::mutex mutex_;
  EventFlags held_ = 0;
  std::optional<runtime::Clock::Instant> released_at_;
  bool fail_sources_ = false;
  std::optional<KeyDirection> failing_direction_;
  std::size_t sources_created_ = 0;
  std::vector<PostedKeyEvent> posted_;
};

}  // namespace tarnwick::platform
