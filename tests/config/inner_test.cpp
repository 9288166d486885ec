/*
 * Checks the context inner() builds: identity and package fields, scheme, updater and build
 * settings, bundle icons, the window icon's pixels and the order of its windows. It also checks
 * that an app started from it names its per-user folders after the identifier.
 */
#include "config/inner.h"

#include <gtest/gtest.h>

#include "config/bundle.h"
#include "config/version.h"
#include "support/test_app.h"

namespace tarnwick::config {
namespace {

TEST(InnerTest, IdentityAndPackageInformation) {
  const auto context = inner();
  EXPECT_EQ(context.product_name, "TarnWick");
  EXPECT_EQ(context.identifier, "com.brisendal.tarnwick");
  // The version the build was made with, whole, in both forms.
  EXPECT_EQ(context.version, version());
  EXPECT_EQ(context.package.name, "TarnWick");
  // The parsed version must print back as the same string, so a version that loses anything in
  // parsing fails here.
  EXPECT_EQ(context.package.version, shell::parse_semver(version()));
  EXPECT_EQ(context.package.version.to_string(), context.version);
  EXPECT_EQ(context.package.authors, "Brisendal");
  EXPECT_EQ(context.package.description, "TarnWick \xE2\x80\x94 voice dictation for macOS");
  // Size counts bytes, so the three escaped bytes count as three.
  EXPECT_EQ(context.package.description.size(), 38u);
  EXPECT_EQ(context.package.package_name, "tarnwick");
}

TEST(InnerTest, SchemeUpdaterAndBuildSettings) {
  const auto context = inner();
  EXPECT_EQ(context.deep_link_schemes, std::vector<std::string>{"tarnwick"});
  EXPECT_EQ(context.updater.endpoints,
            std::vector<std::string>{"https://updates.tarnwick.app/stable/latest.json"});
  EXPECT_EQ(context.updater.pubkey.size(), 152u);
  EXPECT_EQ(context.build.dev_url, "http://127.0.0.1:1421/");
  EXPECT_EQ(context.build.frontend_dist, "../dist");
  EXPECT_EQ(context.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                            "icons/128x128@2x.png"}));
}

TEST(InnerTest, DefaultWindowIconIsThirtyTwoSquareRgbaWithTransparentCorners) {
  const auto icon = inner().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Pixels are four bytes each, 32 to a row: alpha(16, 2) reads byte (2 × 32 + 16) × 4 + 3 = 323,
  // and the whole picture is 32 × 32 × 4 = 4096 bytes.
  const auto alpha = [&](std::size_t x, std::size_t y) { return icon.rgba[(y * 32 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(16, 2), 255);
  // Referenced, not copied: every context points at the same constant bytes.
  EXPECT_EQ(inner().default_window_icon.rgba.data(), icon.rgba.data());
}

TEST(InnerTest, DeclaresTheFourWindowsInOrder) {
  std::vector<std::string> labels;
  for (const auto& window : inner().windows) labels.push_back(window.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"main", "bubble", "notch", "review"}));
}

TEST(InnerTest, PerUserFoldersAreNamedByTheIdentifier) {
  // No state, run loop or clock is set up, since only folder paths are read.
  testing::TestApp test({.with_state = false, .run_loop = false, .clock = nullptr});
  EXPECT_EQ(test.app().app_data_dir().value(), test.home().data_dir());
  EXPECT_EQ(test.app().app_data_dir().value().filename(), "com.brisendal.tarnwick");
  EXPECT_EQ(test.app().app_log_dir().value().parent_path().filename(), "com.brisendal.tarnwick");
}

}  // namespace
}  // namespace tarnwick::config
