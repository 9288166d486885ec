#include <gtest/gtest.h>

#include "app/lib.h"

namespace tarnwick {
namespace {

TEST(LaunchOptionsTest, DevelopmentOverridesAreTakenWithTheirValues) {
  const auto options =
      parse_launch_options({"--headless", "--api-base", "http://127.0.0.1:1", "--update-base",
                            "http://127.0.0.1:2", "--update-pubkey", "S0VZ"});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->api_base, "http://127.0.0.1:1");
  EXPECT_EQ(options->update_base, "http://127.0.0.1:2");
  EXPECT_EQ(options->update_pubkey, "S0VZ");
}

TEST(LaunchOptionsTest, LinksOfTheAppsSchemeAreKeptForTheDeepLinkHandler) {
  const auto options = parse_launch_options({"tarnwick://auth/callback?code=1"});
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->urls, std::vector<std::string>{"tarnwick://auth/callback?code=1"});
  EXPECT_EQ(parse_launch_options({"https://example.com"}).error(),
            "unknown argument: https://example.com");
}

TEST(LaunchOptionsTest, OverrideWithoutItsValueIsRefused) {
  const struct {
    const char* flag;
    const char* error;
  } cases[] = {{"--update-base", "--update-base needs a URL"},
               {"--update-pubkey", "--update-pubkey needs a key"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    const auto options = parse_launch_options({"--headless", c.flag});
    ASSERT_FALSE(options);
    EXPECT_EQ(options.error(), c.error);
  }
}

}  // namespace
}  // namespace tarnwick
