/*
 * Checks that every window gets the same build constants from the release-info commands (channel,
 * dev-tools and onboarding flags, auto-update, dev-build flag), and that the dev-tools state stays
 * unavailable and hidden. Setting dev-tools visibility is refused with one fixed message for
 * either boolean, while a value that is not a boolean fails earlier with a different error.
 */
#include <gtest/gtest.h>

#include "config/release_channel.h"
#include "support/test_app.h"

namespace tarnwick::commands::release_info {
namespace {

using nlohmann::json;

TEST(ReleaseInfoTest, EveryWindowGetsTheBuildsConstants) {
  testing::TestApp test;
  // The build switch and the version decide the channel (the config tests hold the rule).
  const json info = {{"channel", config::channel_name(config::channel_of(config::version()))},
                     {"hasDevTools", false},
                     {"forceOnboardingEveryLaunch", false},
                     {"autoUpdateEnabled", true}};
  const json tools = {{"available", false}, {"visible", false}};
  for (const auto* window : {"main", "onboarding", "whats-new"}) {
    SCOPED_TRACE(window);
    const auto answered = test.invoke("get_release_info", json::object(), window);
    ASSERT_TRUE(answered);
    // Compared as dumped text, so the answer must have exactly these keys with these values and
    // nothing more.
    EXPECT_EQ(answered->dump(), info.dump());
    EXPECT_EQ(test.invoke("is_dev_build", json::object(), window), json(config::IS_DEV_BUILD));
    EXPECT_EQ(test.invoke("get_dev_tools_state", json::object(), window), tools);
  }
}

TEST(ReleaseInfoTest, DevToolsCannotBeShownInThisBuild) {
  testing::TestApp test;
  for (const bool visible : {true, false}) {
    EXPECT_EQ(test.invoke("set_dev_tools_visible", {{"visible", visible}}),
              std::unexpected(std::string("Dev tools are not available in this build.")));
  }
  // "yes" is not a boolean, so the argument fails to decode before the build refusal is reached;
  // the differing error shows the two failures are told apart.
  const auto undecodable = test.invoke("set_dev_tools_visible", {{"visible", "yes"}});
  ASSERT_FALSE(undecodable);
  EXPECT_NE(undecodable.error(), "Dev tools are not available in this build.");
  // Called with no window argument; after all the refusals, the state still reports dev tools as
  // unavailable and hidden.
  EXPECT_EQ(test.invoke("get_dev_tools_state"), json({{"available", false}, {"visible", false}}));
}

}  // namespace
}  // namespace tarnwick::commands::release_info
