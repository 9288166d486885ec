/*
 * Tests how an input device is chosen and listed, over a fake audio host whose device list,
 * default device and failures are set per test. open_input_device looks for a pinned name after
 * trimming it. If that fails it falls back to the default and reports the missing name.
 * list_input_devices drops blank names and outputs, removes duplicates and marks the default.
 */
#include "audio/devices.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/audio_input_wav_fed.h"
#include "support/test_app.h"

namespace tarnwick::audio::devices {
namespace {

using platform::WavFedAudioHost;

class DevicesTest : public ::testing::Test {
 protected:
  // The host takes a manual clock, which these tests never advance.
  DevicesTest() : host_(std::make_shared<runtime::ManualClock>()) {}

  // Returns the name of the device actually opened, or nullopt if opening failed. When asked, it
  // also passes out the pinned name the responder reported as missing.
  std::optional<std::string> opened_name(std::optional<std::string> requested,
                                         std::optional<std::string>* missing = nullptr) {
    auto opened = open_input_device(host_, requested);
    if (!opened) return std::nullopt;
    if (missing) *missing = opened->missing_pinned;
    return opened->device->name().value();
  }

  WavFedAudioHost host_;
};

TEST_F(DevicesTest, ThePinnedDeviceIsChosenByItsTrimmedName) {
  // Speakers is given `false`, which the case table marks as not an input.
  host_.set_devices({{"Built-in"}, {"Mic A"}, {"Speakers", false}}, "Built-in");
  const struct {
    std::optional<std::string> requested;
    std::string used;
    std::optional<std::string> missing;
  } cases[] = {
      {std::nullopt, "Built-in", std::nullopt}, {"Mic A", "Mic A", std::nullopt},
      {" Mic A\t", "Mic A", std::nullopt},      {"Built-in", "Built-in", std::nullopt},
      {"   ", "Built-in", std::nullopt},        {" Mic B ", "Built-in", "Mic B"},
      {"Speakers", "Built-in", "Speakers"},  // not an input
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested.value_or("<none>"));
    std::optional<std::string> missing;
    EXPECT_EQ(opened_name(c.requested, &missing), c.used);
    EXPECT_EQ(missing, c.missing);
  }
}

// With no default device, a missing pin and no pin both give the same error instead of a fallback.
TEST_F(DevicesTest, WithoutADefaultDeviceOnlyAConnectedPinnedDeviceCanRecord) {
  host_.set_devices({{"Mic A"}}, std::nullopt);
  EXPECT_EQ(opened_name("Mic A"), "Mic A");
  EXPECT_EQ(open_input_device(host_, std::nullopt).error(), "No input device available");
  EXPECT_EQ(open_input_device(host_, "Mic B").error(), "No input device available");
}

// When the device list cannot be read, the host's default is still opened and the pin is reported
// missing. The list itself comes back empty rather than failing.
TEST_F(DevicesTest, AFailingDeviceListFallsBackToTheDefault) {
  host_.fail(WavFedAudioHost::Operation::DeviceList, "device list unavailable");
  std::optional<std::string> missing;
  EXPECT_EQ(opened_name("Mic A", &missing), WavFedAudioHost::DEFAULT_DEVICE_NAME);
  EXPECT_EQ(missing, "Mic A");
  EXPECT_TRUE(list_input_devices(host_).empty());
}

TEST_F(DevicesTest, TheListShowsEachNamedInputOnceAndMarksTheDefault) {
  host_.set_devices(
      {{"Mic A"}, {" "}, {""}, {"Built-in"}, {"Mic A"}, {"Speakers", false}, {" Mic C"}},
      "Built-in");
  // The first "Mic A" keeps its place and its duplicate is dropped. " Mic C" keeps its leading
  // space, so names are only trimmed for matching, not for listing.
  EXPECT_EQ(list_input_devices(host_),
            (std::vector<InputDevice>{{"Mic A", false}, {"Built-in", true}, {" Mic C", false}}));
  // In JSON the flag is named isDefault.
  EXPECT_EQ(nlohmann::json(InputDevice{"Mic A", true}),
            nlohmann::json::parse(R"({"name":"Mic A","isDefault":true})"));
}

TEST(ListInputDevicesCommand, AnswersTheMicrophonePickersList) {
  testing::TestApp app;
  app.microphone().set_devices({{"Mic A"}, {"Built-in"}, {"Mic A"}}, "Built-in");
  // The command goes through the app's invoke path and must give the same deduplicated list as
  // JSON.
  EXPECT_EQ(app.invoke("list_input_devices"),
            nlohmann::json::parse(R"([{"name":"Mic A","isDefault":false},
                                      {"name":"Built-in","isDefault":true}])"));
}

}  // namespace
}  // namespace tarnwick::audio::devices
