#include <gtest/gtest.h>

#include "shell/events.h"
#include "support/test_app.h"

namespace tarnwick {
namespace {

TEST(EventBusTest, EventNamesOutsideTheAllowedCharactersAreRefused) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {{"transcript:updated", true}, {"audio-level", true}, {"a/b_c", true}, {"", false},
               {"bad name", false},          {"emoji✓", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell::EventBus::check_name(c.name).has_value(), c.valid);
  }
}

TEST(EventBusTest, ListenerMayEmitFromInsideItsCallback) {
  testing::TestApp test;
  auto& bus = test.app().events();
  bus.listen("first", [&](const shell::Event&) { (void)bus.emit("second", 2); });
  ASSERT_TRUE(bus.emit("first", 1));
  const auto events = test.pages().events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].name, "second");
}

TEST(EventBusTest, OnceListenerHearsOnlyTheNextOccurrence) {
  testing::TestApp test;
  int heard = 0;
  test.app().events().once("ping", [&](const shell::Event&) { ++heard; });
  (void)test.app().events().emit("ping", nullptr);
  (void)test.app().events().emit("ping", nullptr);
  EXPECT_EQ(heard, 1);
}

TEST(EventHelpersTest, FailedBroadcastLogsOneWarningAndGoesOn) {
  testing::TestApp test;
  events::emit_logged(test.app(), "not valid!", nullptr);
  const auto warnings = test.logs().matching("failed to emit not valid!: ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, log::Level::Warn);
  EXPECT_EQ(warnings[0].target, "tarnwick_lib::events");
}

TEST(EventHelpersTest, SendToAnUnknownWindowIsLoggedWithTheLabel) {
  testing::TestApp test;
  events::emit_to_logged(test.app(), "nowhere", "notch:hello");
  EXPECT_EQ(test.logs().matching("failed to emit notch:hello to nowhere: ").size(), 1u);
  events::emit_to_logged(test.app(), "notch", "notch:hello");
  const auto sent = test.pages().events_named("notch:hello");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "notch");
}

TEST(EventHelpersTest, RequiredBroadcastReportsFailureAndSucceedsWithoutListeners) {
  testing::TestApp test;
  EXPECT_TRUE(events::emit_required(test.app(), "settings:updated").has_value());
  const auto refused = events::emit_required(test.app(), "bad event");
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(test.logs().records().empty());
}

}  // namespace
}  // namespace tarnwick
