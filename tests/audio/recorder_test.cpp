/*
 * Tests AudioRecorder end to end over a fake microphone that plays a fed WAV file, paced by a
 * manual clock. A recorder writes 16 kHz segment files into a private session folder and sends
 * each finished segment over a channel. stop and cancel consume the recorder, and the channel
 * closes once its sender is gone. Helpers feed audio and advance the clock by exact amounts. The
 * tests cover segment files, logs, level and fallback events, folder permissions, and the errors
 * of each failed step.
 */
#include "audio/recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "audio/recorder/stop_thread.h"
#include "support/test_app.h"
#include "support/wav_files.h"

namespace tarnwick::audio::recorder {
namespace {

namespace fs = std::filesystem;
using platform::InputConfig;
using platform::SampleFormat;
using platform::WavFedAudioHost;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The receiver is kept beside the recorder because stop and cancel consume the recorder, while
// segments are read afterwards.
struct Recording {
  AudioRecorder recorder;
  SegmentReceiver segments;
};

class RecorderTest : public ::testing::Test {
 protected:
  // The app and its fake microphone share this clock, so audio is delivered only as the test
  // advances time.
  RecorderTest()
      : clock_(std::make_shared<runtime::ManualClock>()),
        app_(testing::TestAppOptions{.clock = clock_}),
        folder_(app_.home().data_dir() / "History" / "RecordingSessions" / "0b9e7d1c-session") {}

  Recording make_recording() {
    auto channel = make_segment_channel();
    // The sender moves into the recorder, which leaves this receiver as the only way to see its
    // segments.
    return {AudioRecorder(folder_, std::move(channel.sender)), std::move(channel.receiver)};
  }

  void feed(const std::vector<float>& interleaved, uint16_t channels, uint32_t rate) {
    // Each feed rewrites the same file. An ASSERT here only leaves the helper.
    const auto path = input_dir_.path() / "input.wav";
    testing::write_float_wav(path, interleaved, channels, rate);
    ASSERT_TRUE(microphone().feed(path));
  }

  // Moves the clock so that `duration` of audio reaches the recorder, and waits until it has.
  void play_for(runtime::Clock::Duration duration, uint32_t rate) {
    // For example, 2500 ms at 48000 Hz gives 120000 frames, added to what was already delivered.
    const auto frames = static_cast<uint64_t>(
        std::chrono::duration_cast<milliseconds>(duration).count() * rate / 1000);
    const auto target = microphone().delivered_frames() + frames;
    // The stream must be asleep before the clock moves: time that passes between its reading of
    // the clock and its going to sleep would be slept through again.
    clock_->wait_for_sleepers(1);
    clock_->advance(duration);
    ASSERT_TRUE(microphone().wait_for_delivered(target));
  }

  std::vector<RecordingSegment> drain(SegmentReceiver& receiver) {
    std::vector<RecordingSegment> segments;
    while (auto segment = receiver.recv()) segments.push_back(*segment);
    return segments;
  }

  WavFedAudioHost& microphone() { return app_.microphone(); }
  // Injected failures and configurations persist on the shared host. Each table case first puts
  // back one default device, the default configuration and no failures.
  void reset_microphone() {
    microphone().set_devices({{WavFedAudioHost::DEFAULT_DEVICE_NAME}},
                             WavFedAudioHost::DEFAULT_DEVICE_NAME);
    microphone().set_input_config(std::nullopt);
    for (const auto operation :
         {WavFedAudioHost::Operation::DeviceList, WavFedAudioHost::Operation::InputConfig,
          WavFedAudioHost::Operation::BuildStream, WavFedAudioHost::Operation::PlayStream}) {
      microphone().fail(operation, std::nullopt);
    }
  }
  bool logged(std::string_view text) { return !app_.logs().matching(text).empty(); }

  std::shared_ptr<runtime::ManualClock> clock_;
  testing::TestApp app_;
  testing::TempDir input_dir_;
  fs::path folder_;
};

TEST_F(RecorderTest, RecordsAFedFileIntoSegmentsAndClosesTheChannelAtStop) {
  // A 2.5 s stereo 440 Hz sine of amplitude 0.5 at 48 kHz.
  feed(testing::sine_wave(440, 0.5f, 2.5, 48000, 2), 2, 48000);
  auto recording = make_recording();
  ASSERT_TRUE(recording.recorder.start(app_.app(), std::nullopt));
  EXPECT_TRUE(logged("capture started: 48000Hz 2ch F32"));
  play_for(milliseconds(2500), 48000);

  const auto result = std::move(recording.recorder).stop();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->folder, folder_);
  EXPECT_DOUBLE_EQ(result->duration_secs, 2.5);

  const auto segments = drain(recording.segments);  // ends: every sender is gone
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].path, folder_ / "segment-000000.wav");
  EXPECT_EQ(segments[0].index, 0);
  EXPECT_DOUBLE_EQ(segments[0].duration_secs, 2.5);
  // A 44-byte header plus 2.5 s × 16000 Hz × 2 bytes, which is 80000 bytes.
  EXPECT_EQ(fs::file_size(segments[0].path), 44u + 80'000u);
  // The partial file must no longer exist once the segment is finished.
  EXPECT_FALSE(fs::exists(folder_ / "segment-000000.wav.partial"));
  EXPECT_TRUE(logged("capture stream stopped (signalled=true)"));
  EXPECT_TRUE(logged("capture finished: 40000 frames at 16000Hz"));
  // Every buffer arrived at the same instant of the manual clock: one reading.
  const auto levels = app_.pages().events_named("audio-level");
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_NEAR(levels[0].payload.get<double>(), 1.0, 1e-6);  // 10 x RMS 0.35, capped
}

TEST_F(RecorderTest, RecordingFoldersArePrivateToTheUser) {
  // With a zero umask, the checked modes must come from the recorder itself. The old mask is
  // restored before any assertion can leave the test.
  const auto previous = ::umask(0);
  auto recording = make_recording();
  const auto started = recording.recorder.start(app_.app(), std::nullopt);
  ::umask(previous);
  ASSERT_TRUE(started);
  // The session folder, RecordingSessions and History must each be owner-only.
  for (const auto& folder : {folder_, folder_.parent_path(), folder_.parent_path().parent_path()}) {
    SCOPED_TRACE(folder.string());
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  }
  std::move(recording.recorder).cancel();
}

TEST_F(RecorderTest, SixteenBitDevicesRecordLikeFloatOnes) {
  // Mono 16 kHz input needs no resampling, so only the sample conversion differs between formats.
  // For example, 0.5 must come out near 16383 whatever the device format.
  for (const auto format : {SampleFormat::F32, SampleFormat::I16, SampleFormat::U16}) {
    SCOPED_TRACE(platform::sample_format_name(format));
    microphone().set_input_config(
        InputConfig{.channels = 1, .sample_rate = 16000, .sample_format = format});
    feed(std::vector<float>(1600, 0.5f), 1, 16000);
    auto recording = make_recording();
    ASSERT_TRUE(recording.recorder.start(app_.app(), std::nullopt));
    play_for(milliseconds(100), 16000);
    ASSERT_TRUE(std::move(recording.recorder).stop());
    const auto file = testing::read_pcm16_wav(folder_ / "segment-000000.wav");
    ASSERT_EQ(file.samples.size(), 1600u);
    EXPECT_NEAR(file.samples.front(), 16383, 1);
    // The folder is removed so each format writes segment-000000 afresh.
    fs::remove_all(folder_);
  }
}

TEST_F(RecorderTest, StartUpFailuresAreTheResultOfStartAndOfStop) {
  const struct {
    const char* name;
    std::function<void(WavFedAudioHost&)> arrange;
    std::string error;
    // Failures up to reading the configuration leave no folder. Later failures leave an empty one.
    // stop must repeat the start's error, and the channel closes without a segment.
    bool folder_created;
  } cases[] = {
      {"no device", [](auto& host) { host.set_devices({}, std::nullopt); },
       "No input device available", false},
      {"no config",
       [](auto& host) { host.fail(WavFedAudioHost::Operation::InputConfig, "device busy"); },
       "Failed to get input config: device busy", false},
      {"32-bit integer samples",
       [](auto& host) { host.set_input_config(InputConfig{.sample_format = SampleFormat::I32}); },
       "Unsupported sample format: I32", true},
      {"stream not built",
       [](auto& host) { host.fail(WavFedAudioHost::Operation::BuildStream, "invalid argument"); },
       "Failed to build input stream: invalid argument", true},
      {"stream not started",
       [](auto& host) { host.fail(WavFedAudioHost::Operation::PlayStream, "device lost"); },
       "Failed to start stream: device lost", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_microphone();
    c.arrange(microphone());
    auto recording = make_recording();
    const auto started = recording.recorder.start(app_.app(), std::nullopt);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), c.error);
    EXPECT_EQ(fs::exists(folder_), c.folder_created);
    if (c.folder_created) {
      EXPECT_TRUE(fs::is_empty(folder_));
    }
    const auto stopped = std::move(recording.recorder).stop();
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), c.error);
    EXPECT_FALSE(recording.segments.recv());
    fs::remove_all(folder_);
  }
}

TEST_F(RecorderTest, AMicrophoneSlowerThanThreeSecondsFailsTheStartAndFinishesUnobserved) {
  // A 3.5 s open delay is longer than the 3 s limit on start.
  microphone().set_open_delay(milliseconds(3500));
  auto recording = make_recording();
  auto started = std::async(std::launch::async,
                            [&] { return recording.recorder.start(app_.app(), std::nullopt); });
  clock_->wait_for_sleepers(2);  // the start's time limit and the opening device
  clock_->advance(seconds(3));
  const auto outcome = started.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "Couldn't reach the microphone within 3s.");

  // The extra 500 ms lets the late device open, and that late recording is then finished
  // unobserved and leaves no folder.
  clock_->advance(milliseconds(500));
  std::move(recording.recorder).cancel();
  EXPECT_TRUE(
      logged("capture device opened after the caller gave up waiting; finishing this "
             "recording unobserved"));
  EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(RecorderTest, AMissingPinnedMicrophoneFallsBackToTheDefaultAndSaysSo) {
  microphone().set_devices({{"Built-in"}, {"Mic B"}}, "Built-in");
  auto recording = make_recording();
  // The pin " Mic A " is absent. The log and the event both name it trimmed, and recording
  // continues from the default.
  ASSERT_TRUE(recording.recorder.start(app_.app(), " Mic A "));
  EXPECT_TRUE(
      logged("input device 'Mic A' is no longer available; recording from the system default"));
  const auto fallbacks = app_.pages().events_named("audio:input-fallback");
  ASSERT_EQ(fallbacks.size(), 1u);
  EXPECT_EQ(fallbacks[0].payload, nlohmann::json::parse(R"({"requested":"Mic A"})"));
  play_for(milliseconds(100), 48000);
  EXPECT_TRUE(std::move(recording.recorder).stop());

  auto pinned = make_recording();
  ASSERT_TRUE(pinned.recorder.start(app_.app(), " Mic B "));
  // Pinning a present device sends no further fallback event.
  EXPECT_EQ(app_.pages().events_named("audio:input-fallback").size(), 1u);
  std::move(pinned.recorder).cancel();
}

TEST_F(RecorderTest, StartingTwiceOrStoppingUnstartedFails) {
  auto recording = make_recording();
  ASSERT_TRUE(recording.recorder.start(app_.app(), std::nullopt));
  const auto again = recording.recorder.start(app_.app(), std::nullopt);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Recording already in progress");
  std::move(recording.recorder).cancel();

  // Stopping a recorder that never started fails, and its channel closes without a segment.
  auto unstarted = make_recording();
  const auto stopped = std::move(unstarted.recorder).stop();
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "No recording in progress");
  EXPECT_FALSE(unstarted.segments.recv());
}

TEST_F(RecorderTest, BuffersOfAPauseAreLeftOut) {
  // Three seconds are fed and the middle one is paused. No level readings come during the pause,
  // and only 2.0 s are counted.
  feed(std::vector<float>(3 * 16000, 0.25f), 1, 16000);
  auto recording = make_recording();
  ASSERT_TRUE(recording.recorder.start(app_.app(), std::nullopt));
  play_for(seconds(1), 16000);
  recording.recorder.set_paused(true);
  const auto levels_before_pause = app_.pages().events_named("audio-level").size();
  play_for(seconds(1), 16000);
  EXPECT_EQ(app_.pages().events_named("audio-level").size(), levels_before_pause);
  recording.recorder.set_paused(false);
  play_for(seconds(1), 16000);
  const auto result = std::move(recording.recorder).stop();
  ASSERT_TRUE(result);
  EXPECT_DOUBLE_EQ(result->duration_secs, 2.0);
}

TEST_F(RecorderTest, ARecordingWithoutBuffersCapturedNothing) {
  auto recording = make_recording();
  ASSERT_TRUE(recording.recorder.start(app_.app(), std::nullopt));
  // Pausing from the start means no buffer is kept, so stop fails.
  recording.recorder.set_paused(true);
  play_for(seconds(1), 48000);
  const auto result = std::move(recording.recorder).stop();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No audio captured");
}

TEST_F(RecorderTest, CancelFinishesTheLastSegmentThenDeletesTheFolder) {
  auto recording = make_recording();
  ASSERT_TRUE(recording.recorder.start(app_.app(), std::nullopt));
  play_for(milliseconds(500), 48000);
  std::move(recording.recorder).cancel();
  // Cancel still finishes and sends the last segment before deleting the folder.
  EXPECT_EQ(drain(recording.segments).size(), 1u);
  EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(RecorderTest, ADeviceThatDisappearsEndsTheAudioButNotTheRecording) {
  // The device disappears after 1 s, and the second advanced second brings its error.
  microphone().set_disappear_after(seconds(1));
  auto recording = make_recording();
  ASSERT_TRUE(recording.recorder.start(app_.app(), std::nullopt));
  play_for(seconds(1), 48000);
  clock_->advance(seconds(1));
  const auto result = std::move(recording.recorder).stop();
  EXPECT_TRUE(logged(std::string("Audio stream error: ") + WavFedAudioHost::DEVICE_GONE));
  ASSERT_TRUE(result);
  // The stream error ends the audio at 1 s, yet stop still succeeds with one segment.
  EXPECT_DOUBLE_EQ(result->duration_secs, 1.0);
  EXPECT_EQ(drain(recording.segments).size(), 1u);
}

TEST_F(RecorderTest, TheStopThreadHandsOverOrReportsTheFailure) {
  auto good = make_recording();
  ASSERT_TRUE(good.recorder.start(app_.app(), std::nullopt));
  play_for(milliseconds(100), 48000);
  std::promise<std::string> good_outcome;
  // spawn_stop_thread calls the first callback after a successful stop. On failure it calls the
  // second with a user-facing message and logs the underlying error.
  spawn_stop_thread(
      std::move(good.recorder), [&] { good_outcome.set_value("recorded"); },
      [&](std::string message) { good_outcome.set_value(message); });
  EXPECT_EQ(good_outcome.get_future().get(), "recorded");

  auto empty = make_recording();
  ASSERT_TRUE(empty.recorder.start(app_.app(), std::nullopt));
  std::promise<std::string> empty_outcome;
  spawn_stop_thread(
      std::move(empty.recorder), [&] { empty_outcome.set_value("recorded"); },
      [&](std::string message) { empty_outcome.set_value(message); });
  EXPECT_EQ(empty_outcome.get_future().get(), "Couldn't finish that recording. Try again.");
  EXPECT_TRUE(logged("recording stop failed: No audio captured"));
}

}  // namespace
}  // namespace tarnwick::audio::recorder
