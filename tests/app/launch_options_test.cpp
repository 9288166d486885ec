/*
 * Checks parse_launch_options, which turns command-line words into options or into an error string
 * held in std::unexpected. Which result the tests expect for the update overrides depends on
 * config::IS_DEV_BUILD: a developer build accepts and stores them, any other build refuses them,
 * and each test that touches them checks whichever branch was compiled. The other tests cover the
 * two independent query flags, links kept as urls, and an override given without its value.
 */
#include <gtest/gtest.h>

#include "app/lib.h"
#include "config/release_channel.h"

namespace tarnwick {
namespace {

TEST(LaunchOptionsTest, UpdateOverridesAreTakenOnlyByDeveloperBuilds) {
  const auto options =
      parse_launch_options({"--headless", "--api-base", "http://127.0.0.1:1", "--update-base",
                            "http://127.0.0.1:2", "--update-pubkey", "S0VZ"});
  // With both overrides present, the error names --update-base. The second call checks that
  // --update-pubkey alone is refused in the same way.
  if (!config::IS_DEV_BUILD) {
    EXPECT_EQ(options,
              std::unexpected(std::string("--update-base is available in developer builds only")));
    EXPECT_EQ(
        parse_launch_options({"--update-pubkey", "S0VZ"}),
        std::unexpected(std::string("--update-pubkey is available in developer builds only")));
    return;
  }
  // ASSERT stops the test before options is dereferenced, and prints the parse error if there was
  // one.
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->api_base, "http://127.0.0.1:1");
  EXPECT_EQ(options->update_base, "http://127.0.0.1:2");
  EXPECT_EQ(options->update_pubkey, "S0VZ");
}

TEST(LaunchOptionsTest, TheVersionAndTheChannelAreAskedApart) {
  const struct {
    std::vector<std::string> args;
    bool version;
    bool release_channel;
  } cases[] = {{{"--version"}, true, false},
               {{"--release-channel"}, false, true},
               {{"--version", "--release-channel"}, true, true},
               {{"--headless"}, false, false}};
  // Each row sets the two flags on their own, and --headless alone must leave both false.
  // SCOPED_TRACE labels a failure with the row's arguments.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto options = parse_launch_options(c.args);
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->version, c.version);
    EXPECT_EQ(options->release_channel, c.release_channel);
  }
}

TEST(LaunchOptionsTest, LinksOfTheAppsSchemeAreKeptForTheDeepLinkHandler) {
  const auto options = parse_launch_options({"tarnwick://auth/callback?code=1"});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->urls, std::vector<std::string>{"tarnwick://auth/callback?code=1"});
  // A link with any other scheme is not kept but refused as an unknown argument, so only the app's
  // own scheme reaches urls.
  EXPECT_EQ(parse_launch_options({"https://example.com"}).error(),
            "unknown argument: https://example.com");
}

TEST(LaunchOptionsTest, OverrideWithoutItsValueIsRefused) {
  const struct {
    const char* flag;
    const char* error;
  } cases[] = {{"--update-base", config::IS_DEV_BUILD
                                     ? "--update-base needs a URL"
                                     : "--update-base is available in developer builds only"},
               {"--update-pubkey", config::IS_DEV_BUILD
                                       ? "--update-pubkey needs a key"
                                       : "--update-pubkey is available in developer builds only"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    const auto options = parse_launch_options({"--headless", c.flag});
    ASSERT_FALSE(options);
    EXPECT_EQ(options.error(), c.error);
  }
}

}  // namespace
}  // namespace tarnwick
