/*
 * Registers the shortcut control verbs over the program's dictation shortcut and watches, through
 * a test observer, which shortcut events reach the dictation controller. Events are added to
 * ArrivedEvents under a mutex, and wait_for blocks until enough of them have come. The fixture
 * clears any managed shortcut on both setup and teardown, so each test starts with none
 * registered.
 */
#include "shell/headless/shortcut_controls.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "dictation/managed_shortcut.h"
#include "dictation/shortcut.h"
#include "storage/settings.h"
#include "support/test_app.h"

namespace tarnwick::shell::headless {
namespace {

using dictation::shortcut::ShortcutEvent;

// What reached the dictation controller's entry on the main thread.
class ArrivedEvents {
 public:
  void add(const ShortcutEvent& event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once.
    arrived_.notify_all();
  }
  std::vector<ShortcutEvent> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Waits at most ten seconds; on timeout it returns whatever has arrived, so the caller's size
    // check reports the shortfall instead of hanging.
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
    // Returns a copy taken under the lock, so later arrivals do not change it.
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<ShortcutEvent> events_;
};

// The verbs as the program registers them, over its dictation shortcut.
class ShortcutControlsTest : public ::testing::Test {
 protected:
  ShortcutControlsTest() {
    shortcuts::unregister_managed_shortcut(app_.app());  // the slot is process-wide
    register_shortcut_controls(app_.app(), shortcuts::current_shortcut);
    dictation::shortcut::observe_shortcut_events_for_testing(
        app_.app(), [this](const ShortcutEvent& event) { arrived_.add(event); });
  }
  ~ShortcutControlsTest() override { shortcuts::unregister_managed_shortcut(app_.app()); }

  testing::TestApp app_;
  ArrivedEvents arrived_;
};

TEST_F(ShortcutControlsTest, EveryPressAndReleaseReachesTheControllerWithTheSavedMode) {
  storage::models::StoredAppSettings settings;
  settings.dictation_mode = storage::models::DictationMode::PushToTalk;
  ASSERT_TRUE(storage::settings::save_settings(app_.app(), settings));
  ASSERT_TRUE(shortcuts::update_global_shortcut(app_.app(), "Alt+Space"));

  // Press succeeds whatever its arguments: an unrelated "control" key here and an empty object
  // below both work.
  ASSERT_TRUE(app_.app().control("shortcut.press", {{"control", "shortcut.press"}}));
  // The registered accelerator was "Alt+Space", so the match ignores letter case.
  ASSERT_TRUE(app_.app().control("shortcut.release", {{"accelerator", "alt+space"}}));
  ASSERT_TRUE(app_.app().control("shortcut.press", {}));

  const auto events = arrived_.wait_for(3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].key_state, ShortcutState::Pressed);
  EXPECT_EQ(events[1].key_state, ShortcutState::Released);
  EXPECT_EQ(events[2].key_state, ShortcutState::Pressed);
  // Each event carries the dictation mode saved in settings beforehand.
  for (const auto& event : events)
    EXPECT_EQ(event.mode, storage::models::DictationMode::PushToTalk);
}

TEST_F(ShortcutControlsTest, ControlsNameWhatTheyCannotPress) {
  // Before any shortcut is registered, press names the missing registration; afterwards, a release
  // for another accelerator names that accelerator.
  EXPECT_EQ(app_.app().control("shortcut.press", {}).error(),
            "no dictation shortcut is registered");
  ASSERT_TRUE(shortcuts::update_global_shortcut(app_.app(), "Alt+Space"));
  EXPECT_EQ(app_.app().control("shortcut.release", {{"accelerator", "Alt+Shift+N"}}).error(),
            "no shortcut is registered for 'Alt+Shift+N'");
}

}  // namespace
}  // namespace tarnwick::shell::headless
