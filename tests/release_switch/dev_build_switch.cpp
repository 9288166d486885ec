// Built with the developer-build switch on, whatever the rest of the build is.
#include <gtest/gtest.h>

#include <string_view>

#include "config/release_channel.h"

namespace tarnwick::config {
namespace {

TEST(DevBuildSwitchTest, TheSwitchAloneMakesEveryReleaseFactADeveloperOne) {
  EXPECT_TRUE(IS_DEV_BUILD);
  EXPECT_EQ(RELEASE_INFO.channel, ReleaseChannel::Dev);
  EXPECT_EQ(channel_name(RELEASE_INFO.channel), "dev");
  EXPECT_EQ(std::string_view(RELEASE_CHANNEL), "dev");
}

}  // namespace
}  // namespace tarnwick::config
