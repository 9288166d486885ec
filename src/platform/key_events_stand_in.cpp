/*
 * Records synthetic key events in process: post copies each event's key, direction, flags, source
 * state and tap, with the clock's current time, into a list guarded by one mutex. Test hooks set
 * held modifiers with an optional release time and make source or event creation fail.
 */
#include "platform/key_events_stand_in.h"

namespace tarnwick::platform {

namespace {

// Only carries values for post to copy; flags stay 0 unless set_flags is called.
class StandInKeyboardEvent final : public KeyboardEvent {
 public:
  StandInKeyboardEvent(VirtualKey key, KeyDirection direction, EventSourceState state)
      : key(key), direction(direction), source_state(state) {}
  void set_flags(EventFlags value) override { flags = value; }

  VirtualKey key;
  KeyDirection direction;
  EventSourceState source_state;
  EventFlags flags = 0;
};

}  // namespace

class StandInKeyEvents::Source final : public KeyEventSource {
 public:
  Source(const StandInKeyEvents& owner, EventSourceState state) : owner_(owner), state_(state) {}

  std::unique_ptr<KeyboardEvent> create_keyboard_event(VirtualKey key,
                                                       KeyDirection direction) override {
    // The owner's setting is read under its lock at each call, so fail_keyboard_events also
    // affects sources created earlier.
    if (owner_.failing_direction() == direction) return nullptr;
    return std::make_unique<StandInKeyboardEvent>(key, direction, state_);
  }

 private:
  // REQUIRES: the stand-in outlives its sources, as the platform outlives a paste.
  const StandInKeyEvents& owner_;
  EventSourceState state_;
};

StandInKeyEvents::StandInKeyEvents(std::shared_ptr<runtime::Clock> clock)
    : clock_(std::move(clock)) {}

EventFlags StandInKeyEvents::combined_modifier_flags() {
  std::lock_guard lock(mutex_);
  // Once the clock reaches the release time the keys count as released: with released_at_ at 5, a
  // time of 4 gives held_ and a time of 5 gives 0. With no release time they are held for good.
  if (released_at_ && clock_->now() >= *released_at_) return 0;
  return held_;
}

std::unique_ptr<KeyEventSource> StandInKeyEvents::create_source(EventSourceState state) {
  std::lock_guard lock(mutex_);
  // A refused creation returns null and is not counted in sources_created.
  if (fail_sources_) return nullptr;
  ++sources_created_;
  return std::make_unique<Source>(*this, state);
}

void StandInKeyEvents::post(const KeyboardEvent& event, EventTap tap) {
  // The downcast holds only because post requires events made by this service's sources, which are
  // always StandInKeyboardEvent.
  const auto& ours = static_cast<const StandInKeyboardEvent&>(event);
  std::lock_guard lock(mutex_);
  // Entries are appended while holding the lock, so posted_ keeps the order in which posts took
  // it.
  posted_.push_back({ours.key, ours.direction, ours.flags, ours.source_state, tap, clock_->now()});
}

void StandInKeyEvents::hold_modifiers(EventFlags flags,
                                      std::optional<runtime::Clock::Instant> released_at) {
  std::lock_guard lock(mutex_);
  held_ = flags;
  released_at_ = released_at;
}

void StandInKeyEvents::fail_source_creation(bool fail) {
  std::lock_guard lock(mutex_);
  fail_sources_ = fail;
}

void StandInKeyEvents::fail_keyboard_events(std::optional<KeyDirection> direction) {
  std::lock_guard lock(mutex_);
  failing_direction_ = direction;
}

std::vector<StandInKeyEvents::PostedKeyEvent> StandInKeyEvents::posted() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers read the record without holding the lock.
  return posted_;
}

std::size_t StandInKeyEvents::sources_created() const {
  std::lock_guard lock(mutex_);
  return sources_created_;
}

std::optional<KeyDirection> StandInKeyEvents::failing_direction() const {
  std::lock_guard lock(mutex_);
  return failing_direction_;
}

}  // namespace tarnwick::platform
