#include <gtest/gtest.h>

#include <filesystem>

#include "updates/update_fixture.h"

namespace tarnwick::testing {
namespace {

using Json = nlohmann::json;

class BetaRestartTest : public UpdateFixture {};

// The main window's steps for a beta build, as its page takes them: look, fetch, put in place,
// restart. The headless shell counts the restart instead of starting the program again.
TEST_F(BetaRestartTest, ThePagesStepsInstallTheBetaBuildAndAskForOneRestart) {
  publish(BETA_MANIFEST, "0.6.0-beta.1", bundle_package("0.6.0-beta.1"));
  ASSERT_EQ(test.invoke("check_beta_update"), Json({{"version", "0.6.0-beta.1"}}));
  ASSERT_EQ(test.invoke("download_beta_update"), Json(nullptr));
  EXPECT_EQ(progress("beta-update:progress").back(), Json({{"event", "Finished"}}));
  EXPECT_EQ(test.app().control("restart.requested", Json::object()), Json(0));

  ASSERT_EQ(test.invoke("install_beta_update"), Json(nullptr));
  EXPECT_TRUE(std::filesystem::exists(test.installed_bundle() / "version.txt"));
  ASSERT_EQ(test.invoke("process:restart"), Json(nullptr));
  EXPECT_EQ(test.app().control("restart.requested", Json::object()), Json(1));
}

}  // namespace
}  // namespace tarnwick::testing
