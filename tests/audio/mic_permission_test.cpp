/*
 * Tests the macOS microphone-permission module against a fake permission service in a test app. It
 * checks three things: how the system status maps onto the app's authorisation, how a denial
 * before dictation opens the Microphone privacy pane, and how request_access answers at once or
 * probes the default microphone while undecided.
 */
#include <gtest/gtest.h>

#include "audio/mic_permission/macos.h"
#include "support/eventually.h"
#include "support/test_app.h"

namespace tarnwick::audio::mic_permission::macos {
namespace {

using platform::MicrophoneStatus;
using platform::WavFedAudioHost;

class MicPermissionTest : public ::testing::Test {
 protected:
  void set_status(MicrophoneStatus status) { app_.microphone_permission().set_status(status); }
  // True if at least one log line matches the text.
  bool logged(std::string_view text) { return !app_.logs().matching(text).empty(); }
  void request_access_on_main() {
    // request_access runs on the app's main thread through on_main.
    app_.on_main([this] { request_access(app_.app()); });
  }

  testing::TestApp app_;
};

TEST_F(MicPermissionTest, TheSystemStatusMapsOntoTheAppsAuthorisation) {
  const struct {
    MicrophoneStatus system;
    MicAuthorization expected;
  } cases[] = {
      {MicrophoneStatus::Authorized, MicAuthorization::Authorized},
      {MicrophoneStatus::Denied, MicAuthorization::Denied},
      {MicrophoneStatus::Restricted, MicAuthorization::Restricted},
      {MicrophoneStatus::NotDetermined, MicAuthorization::NotDetermined},
      {static_cast<MicrophoneStatus>(4), MicAuthorization::Denied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.system));
    set_status(c.system);
    EXPECT_EQ(authorization_status(app_.app()), c.expected);
  }
}

TEST_F(MicPermissionTest, ARefusalOpensTheMicrophonePrivacyPaneAndStopsTheDictation) {
  for (const auto status : {MicrophoneStatus::Denied, MicrophoneStatus::Restricted}) {
    set_status(status);
    EXPECT_FALSE(prepare_microphone_for_dictation(app_.app()));
  }
  // The settings open away from the dictation's thread.
  EXPECT_TRUE(testing::eventually([&] { return app_.privacy_settings().opened().size() == 2; }));
  EXPECT_EQ(app_.privacy_settings().opened(),
            std::vector<platform::PrivacyPane>(2, platform::PrivacyPane::Microphone));
  EXPECT_EQ(app_.logs().matching("microphone access denied — opening System Settings").size(), 2u);
}

TEST_F(MicPermissionTest, AnAuthorisedOrUndecidedMicrophoneMayBeTried) {
  for (const auto status : {MicrophoneStatus::Authorized, MicrophoneStatus::NotDetermined}) {
    set_status(status);
    EXPECT_TRUE(prepare_microphone_for_dictation(app_.app()));
  }
  // Authorised and undecided states open no settings at all.
  EXPECT_TRUE(app_.privacy_settings().opened().empty());
}

TEST_F(MicPermissionTest, ARequestWithADecidedStatusIsAnsweredAtOnceWithoutAProbe) {
  set_status(MicrophoneStatus::Denied);
  request_access_on_main();
  // A single request reaches the permission service and is resolved straight away.
  EXPECT_EQ(app_.microphone_permission().request_count(), 1);
  EXPECT_TRUE(logged("mic permission request resolved: granted=false"));
  EXPECT_FALSE(logged("mic probe"));
}

TEST_F(MicPermissionTest, AnUndecidedRequestProbesTheDefaultMicrophoneOnce) {
  set_status(MicrophoneStatus::NotDetermined);
  request_access_on_main();
  EXPECT_TRUE(logged("mic probe: opened default input stream for TCC registration"));
  // While undecided, the resolution waits until the fake service answers the pending request.
  EXPECT_FALSE(logged("mic permission request resolved"));
  app_.microphone_permission().answer_pending(true);
  EXPECT_TRUE(logged("mic permission request resolved: granted=true"));
  // After a grant, the reported status becomes Authorized.
  EXPECT_EQ(authorization_status(app_.app()), MicAuthorization::Authorized);
}

TEST_F(MicPermissionTest, TheProbeOnlyLogsWhatGoesWrong) {
  set_status(MicrophoneStatus::NotDetermined);
  // Injected failures persist across requests, so each later step adds to the earlier ones. The
  // second request hits the build failure before reaching play.
  app_.microphone().fail(WavFedAudioHost::Operation::PlayStream, "device lost");
  request_access_on_main();
  EXPECT_TRUE(logged("mic probe: failed to start input stream: device lost"));

  app_.microphone().fail(WavFedAudioHost::Operation::BuildStream, "invalid argument");
  request_access_on_main();
  EXPECT_TRUE(logged("mic probe: failed to build input stream: invalid argument"));

  app_.microphone().set_devices({}, std::nullopt);
  request_access_on_main();
  EXPECT_TRUE(logged("mic probe: no default input device"));
}

}  // namespace
}  // namespace tarnwick::audio::mic_permission::macos
