#pragma once

#include <cstdint>
#include <memory>

namespace tarnwick::platform {

// Modifier and other flags of a keyboard event, as the platform's event flags.
using EventFlags = uint64_t;
// A virtual key code (hardware-independent key position; 9 is V on a US layout).
using VirtualKey = uint16_t;

enum class KeyDirection { Down, Up };

// Whose key state a source reports and stamps on its events, as the platform numbers them.
enum class EventSourceState : int32_t {
  CombinedSession = 0,
  HidSystem = 1,
};

// Where an event is posted, as the platform numbers them.
enum class EventTap : uint32_t {
  Hid = 0,  // where hardware events enter: the event reaches the frontmost application's focus
};

// One synthetic keyboard event, owned by its creator and released when destroyed.
class KeyboardEvent {
 public:
  virtual ~KeyboardEvent() = default;
  virtual void set_flags(EventFlags flags) = 0;
};

// A source of synthetic events in one source state. Owned by its creator.
class KeyEventSource {
 public:
  virtual ~KeyEventSource() = default;
  // Null when the platform cannot create the event.
  virtual std::unique_ptr<KeyboardEvent> create_keyboard_event(VirtualKey key,
                                                               KeyDirection direction) = 0;
};

// Synthetic key events and the keyboard's modifier state. Calls may come from any thread;
// implementations are thread-safe.
class KeyEvents {
 public:
  virtual ~KeyEvents() = default;

  // The modifier flags of the combined session state: the keys the user holds right now.
  virtual EventFlags combined_modifier_flags() = 0;
  // Null when the platform cannot create the source.
  virtual std::unique_ptr<KeyEventSource> create_source(EventSourceState state) = 0;
  // REQUIRES: `event` was created by a source of this service.
  virtual void post(const KeyboardEvent& event, EventTap tap) = 0;
};

}  // namespace tarnwick::platform
