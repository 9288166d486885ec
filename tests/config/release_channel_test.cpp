#include "config/release_channel.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tarnwick::config {
namespace {

TEST(ReleaseChannelTest, ABuildsVersionNamesItsChannel) {
  const struct {
    std::string_view version;
    ReleaseChannel channel;
  } cases[] = {
      {"0.5.6", ReleaseChannel::Stable},
      {"0.6.0-beta.1", ReleaseChannel::Beta},
      {"0.6.0-beta", ReleaseChannel::Beta},
      {"0.1.2-beta.3+linux.7", ReleaseChannel::Beta},
      {"1.0.0-rc.1", ReleaseChannel::Stable},
      // Only the pre-release part counts, not the build part.
      {"0.6.0+beta-7", ReleaseChannel::Stable},
      {"0.6.0-alpha.beta", ReleaseChannel::Stable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // A developer build follows its own channel whatever its version.
    EXPECT_EQ(release_info_of(c.version).channel, IS_DEV_BUILD ? ReleaseChannel::Dev : c.channel);
    // So does the build an update offers, whatever this one is.
    EXPECT_EQ(channel_of_build(c.version, false), c.channel);
    EXPECT_EQ(channel_of_build(c.version, true), ReleaseChannel::Dev);
  }
}

TEST(ReleaseChannelTest, TheRunningBuildReportsTheChannelOfItsVersion) {
  EXPECT_EQ(release_info().channel, channel_of(version()));
  EXPECT_EQ(release_channel(), channel_name(channel_of(version())));
}

}  // namespace
}  // namespace tarnwick::config
