#include "shell/semver.h"

#include <gtest/gtest.h>

namespace tarnwick::shell {
namespace {

TEST(SemVerTest, ParsesValidVersions) {
  const struct {
    const char* text;
    SemVer version;
  } cases[] = {
      {"0.5.6", {0, 5, 6, "", ""}},
      {"0.5.6-dev100028", {0, 5, 6, "dev100028", ""}},
      {"1.0.0-beta.2+build.7", {1, 0, 0, "beta.2", "build.7"}},
      {"10.20.30+001", {10, 20, 30, "", "001"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_semver(c.text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, c.version);
    EXPECT_EQ(parsed->to_string(), c.text);
  }
}

TEST(SemVerTest, RefusesMalformedVersions) {
  for (const char* text : {"", "0.5", "0.5.6.7", "v0.5.6", "01.5.6", "0.5.6-", "0.5.6-01", "0.5.6+",
                           "0.5.6-a..b", "0.5.x", "0.5.6-ü", "99999999999999999999.0.0"}) {
    SCOPED_TRACE(text);
    const auto parsed = parse_semver(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), std::string("invalid version: ") + text);
  }
}

}  // namespace
}  // namespace tarnwick::shell
