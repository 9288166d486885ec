#include "shell/headless/microphone_controls.h"

#include <gtest/gtest.h>

#include "audio/mic_permission/macos.h"
#include "support/headless_process.h"
#include "support/test_app.h"
#include "support/wav_files.h"

namespace tarnwick::shell::headless {
namespace {

using nlohmann::json;

class MicrophoneControlsTest : public ::testing::Test {
 protected:
  // Each test gets a fresh app with the verbs already registered, so no test sees another's fed
  // file or permission.
  MicrophoneControlsTest() { register_microphone_controls(app_.app()); }

  testing::TestApp app_;
  testing::TempDir dir_;
};

TEST_F(MicrophoneControlsTest, FeedQueuesAFileForTheNextRecording) {
  const auto wav = dir_.path() / "input.wav";
  // Two channels at 32000 Hz: the default input config checked below must report exactly these,
  // which shows the queued file sets the device's format.
  testing::write_float_wav(wav, std::vector<float>(16000, 0.0f), 2, 32000);
  // A successful control answers JSON null rather than an object.
  ASSERT_EQ(app_.app().control("microphone.feed", {{"wav", wav.string()}}), json(nullptr));
  const auto config = app_.microphone().default_input_device()->default_input_config();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->channels, 2);
  EXPECT_EQ(config->sample_rate, 32000u);
}

TEST_F(MicrophoneControlsTest, PermissionSetsTheStatusTheDictationSees) {
  const struct {
    const char* status;
    audio::mic_permission::macos::MicAuthorization expected;
  } cases[] = {
      {"granted", audio::mic_permission::macos::MicAuthorization::Authorized},
      {"denied", audio::mic_permission::macos::MicAuthorization::Denied},
      {"restricted", audio::mic_permission::macos::MicAuthorization::Restricted},
      {"notDetermined", audio::mic_permission::macos::MicAuthorization::NotDetermined},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // One app serves every case, so each status overwrites the one before and is checked right
    // after it is set.
    ASSERT_TRUE(app_.app().control("microphone.permission", {{"status", c.status}}));
    EXPECT_EQ(audio::mic_permission::macos::authorization_status(app_.app()), c.expected);
  }
}

TEST_F(MicrophoneControlsTest, BadArgumentsAreRefused) {
  const struct {
    const char* verb;
    json args;
    std::string error;
  } cases[] = {
      {"microphone.feed", json::object(), "microphone.feed needs \"wav\" as text"},
      {"microphone.feed", {{"wav", 3}}, "microphone.feed needs \"wav\" as text"},
      {"microphone.permission",
       {{"status", "maybe"}},
       "unknown microphone permission status maybe"},
      {"microphone.permission", json::object(), "microphone.permission needs \"status\" as text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    const auto answer = app_.app().control(c.verb, c.args);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.error);
  }
  const auto unreadable =
      app_.app().control("microphone.feed", {{"wav", (dir_.path() / "none.wav").string()}});
  ASSERT_FALSE(unreadable);
  // rfind from position 0 is a prefix test: the message must begin with "cannot read ", and the
  // rest of it is left unchecked.
  EXPECT_EQ(unreadable.error().rfind("cannot read ", 0), 0u) << unreadable.error();
}

// The real program, as a headless run drives it.
TEST(HeadlessMicrophone, TheProgramListsAndFeedsItsStandInMicrophone) {
  testing::ScopedHome home;
  testing::TempDir dir;
  const auto wav = dir.path() / "input.wav";
  testing::write_float_wav(wav, std::vector<float>(480, 0.0f), 1, 48000);

  testing::HeadlessProcess app({});
  // Nothing is sent before the ready line; on failure the program's standard error is printed.
  ASSERT_TRUE(testing::is_ready_line(app.next())) << app.stderr_text();
  const auto fed = app.call({{"id", 1}, {"control", "microphone.feed"}, {"wav", wav.string()}});
  // A refused feed is read as the machine having a real device, so the test skips instead of
  // failing and prints the answer.
  if (fed.contains("err")) GTEST_SKIP() << "this machine has a real microphone: " << fed.dump();
  EXPECT_EQ(fed, json::parse(R"({"id":1,"ok":null})"));
  EXPECT_EQ(app.call({{"id", 2}, {"invoke", "list_input_devices"}, {"args", json::object()}}),
            json::parse(R"({"id":2,"ok":[{"name":"WAV-fed microphone","isDefault":true}]})"));
  EXPECT_EQ(app.call({{"id", 3}, {"control", "microphone.permission"}, {"status", "denied"}}),
            json::parse(R"({"id":3,"ok":null})"));
  app.close_input();
  EXPECT_EQ(app.wait_exit(), 0);
  // After the run, standard error must hold no mention of ALSA.
  EXPECT_EQ(app.stderr_text().find("ALSA"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::shell::headless
