#include "shell/headless/headless_channel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/event_bus.h"
#include "support/test_app.h"

namespace tarnwick::shell::headless {
namespace {

using nlohmann::json;

// Work the app starts while it sets up (a transcript resumed from the last run) may send events
// before the ready line; whoever drives the channel reads that line first all the same.
TEST(HeadlessChannelTest, EventsSentWhileTheAppStartsFollowTheReadyLine) {
  testing::TestApp app;
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  std::mutex lines_mutex;
  std::vector<json> lines;
  {
    HeadlessChannel channel(input[0], [&](const std::string& line) {
      std::lock_guard lock(lines_mutex);
      lines.push_back(json::parse(line));
    });
    channel.deliver_event(Event{"transcript:updated", 1, std::nullopt, std::nullopt});
    channel.on_ready(app.app());
    channel.deliver_event(Event{"transcript:updated", 2, std::nullopt, std::nullopt});
    channel.shutdown();
  }
  ::close(input[0]);
  ::close(input[1]);

  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (json{{"ready", true}, {"key", app.app().page_key()}}));
  EXPECT_EQ(lines[1].value("payload", json()), 1);
  EXPECT_EQ(lines[2].value("payload", json()), 2);
}

}  // namespace
}  // namespace tarnwick::shell::headless
