// Built with the developer-build switch on, whatever the rest of the build is.
#include <gtest/gtest.h>

#include <string_view>

#include "config/release_channel.h"

namespace tarnwick::config {
namespace {

TEST(DevBuildSwitchTest, TheSwitchAloneMakesEveryReleaseFactADeveloperOne) {
  EXPECT_TRUE(IS_DEV_BUILD);
  for (const std::string_view version : {"0.5.6", "0.5.6-dev100028", "0.6.0-beta.1"}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(release_info_of(version).channel, ReleaseChannel::Dev);
    EXPECT_EQ(channel_name(channel_of(version)), "dev");
  }
}

}  // namespace
}  // namespace tarnwick::config
