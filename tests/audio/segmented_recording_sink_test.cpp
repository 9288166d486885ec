/*
 * Drives a SegmentedRecordingSink over a temporary directory and a segment channel, feeding it
 * float capture buffers and checking the 16 kHz mono 16-bit WAV segments it writes. Each test
 * opens a sink with open_sink and pushes audio with feed or write_capture_chunk. It then calls
 * finalize to close the open segment and drains the channel with received, comparing the announced
 * segments with the files on disk. Every sink the fixture opens sends into the same channel, and
 * log records are captured so tests can check what was or was not logged.
 */
#include "audio/recorder/segmented_recording_sink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick::audio::recorder {
namespace {

namespace fs = std::filesystem;

// The header every finished segment must carry, spelled out byte by byte.
std::string expected_header(uint32_t samples) {
  // Lays out a value as four little-endian bytes, the order in which WAV header fields are stored.
  auto u32 = [](uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
  };
  // Each mono 16-bit sample takes two bytes, and the RIFF size field is 36 plus this: the 44-byte
  // header minus its first 8 bytes. For 160,000 samples that gives 320,000 data bytes and a RIFF
  // size of 320,036.
  const uint32_t data = samples * 2;
  return "RIFF" + u32(36 + data) + "WAVE" + "fmt " + u32(16) + std::string("\x01\x00\x01\x00", 4) +
         u32(16000) + u32(32000) + std::string("\x02\x00\x10\x00", 4) + "data" + u32(data);
}

class SinkTest : public ::testing::Test {
 protected:
  // The channel lives as long as the fixture, so segments sent by any sink it opens stay there
  // until received drains them.
  SinkTest() : channel_(make_segment_channel()) {}

  void open_sink(uint32_t input_rate) {
    // Replaces any earlier sink. The optional is built in place from the directory, the channel's
    // sender and the device rate.
    sink_ = std::make_unique<SharedSink>(std::optional<SegmentedRecordingSink>(
        std::in_place, dir_.path(), channel_.sender, input_rate));
  }

  // Feeds `seconds` of a constant value in 10 ms buffers, as a device would.
  void feed(double seconds, uint32_t rate, uint16_t channels, float value = 0.0f) {
    // One 10 ms buffer of interleaved samples: at 48 kHz stereo that is 480 frames, or 960 floats.
    // The loop count is rounded to whole buffers, so 250 s makes 25,000 calls.
    const std::size_t buffer = rate / 100 * channels;
    std::vector<float> samples(buffer, value);
    for (long i = 0; i < std::lround(seconds * 100); ++i) {
      write_capture_chunk(samples, channels, *sink_);
    }
  }

  std::expected<void, std::string> finalize() {
    return (**sink_->lock())->finalize_current_segment();
  }

  // Drains, without blocking, whatever the sink has sent so far, leaving the channel empty for the
  // next call.
  std::vector<RecordingSegment> received() {
    std::vector<RecordingSegment> segments;
    while (auto segment = channel_.receiver.try_recv()) segments.push_back(*segment);
    return segments;
  }

  testing::TempDir dir_;
  testing::LogCapture logs_;
  SegmentChannel channel_;
  std::unique_ptr<SharedSink> sink_;
};

TEST_F(SinkTest, TwoHundredFiftySecondsOf48kHzStereoMakeTwoFullSegmentsAndATenSecondOne) {
  open_sink(48000);
  // 250 s reaches the sink as 4,000,000 samples at 16 kHz mono. That makes two 120 s segments of
  // 1,920,000 samples each, with 10 s (160,000 samples) left for finalize to close.
  feed(250, 48000, 2, 0.25f);
  ASSERT_TRUE(finalize());

  const auto segments = received();
  ASSERT_EQ(segments.size(), 3u);
  const struct {
    const char* name;
    uint32_t samples;
    double duration;
  } expected[] = {{"segment-000000.wav", 1'920'000, 120.0},
                  {"segment-000001.wav", 1'920'000, 120.0},
                  {"segment-000002.wav", 160'000, 10.0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(segments[i].path, dir_.path() / expected[i].name);
    EXPECT_EQ(segments[i].index, i);
    EXPECT_DOUBLE_EQ(segments[i].duration_secs, expected[i].duration);
    // The size is the 44-byte header plus two bytes per sample, e.g. 3,840,044 bytes for a full
    // segment.
    EXPECT_EQ(fs::file_size(segments[i].path), 44 + 2 * expected[i].samples);
    EXPECT_EQ(testing::read_file(segments[i].path).substr(0, 44),
              expected_header(expected[i].samples));
  }
  EXPECT_EQ((**sink_->lock())->total_samples(), 4'000'000u);
  // Exactly three files: no partial file is left behind once the last segment is finalized.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3);

  const auto last = testing::read_pcm16_wav(segments[2].path);
  EXPECT_EQ(last.sample_rate, 16000);
  EXPECT_EQ(last.channels, 1);
  EXPECT_EQ(last.samples.size(), 160'000u);
  EXPECT_EQ(last.samples.front(), 8191);  // 0.25 * 32767, truncated
}

TEST_F(SinkTest, SamplesAreStoredScaledBy32767) {
  open_sink(16000);
  // Traced: 1.0 gives 32767 and -1.0 gives -32767 rather than -32768. 1.5 is clamped to 32767, and
  // 0.99999 × 32767 ≈ 32766.67 truncates to 32766.
  write_capture_chunk(std::vector<float>{1.0f, -1.0f, 1.5f, 0.99999f}, 1, *sink_);
  ASSERT_TRUE(finalize());
  const auto file = testing::read_pcm16_wav(dir_.path() / "segment-000000.wav");
  EXPECT_EQ(file.samples, (std::vector<int16_t>{32767, -32767, 32767, 32766}));
}

TEST_F(SinkTest, AnOpenSegmentIsAPartialFileWithZeroSizesUntilFinalized) {
  open_sink(16000);
  // 2.5 s is 250 buffers of 160 samples, or 40,000 samples (80,000 bytes once finalized), well
  // short of a 120 s segment.
  feed(2.5, 16000, 1);
  const auto partial = dir_.path() / "segment-000000.wav.partial";
  ASSERT_TRUE(fs::exists(partial));
  EXPECT_FALSE(fs::exists(dir_.path() / "segment-000000.wav"));
  EXPECT_TRUE(received().empty());
  const auto head = testing::read_file(partial).substr(0, 44);
  // The RIFF size and data size fields stay zero while the segment is still open.
  EXPECT_EQ(head.substr(4, 4), std::string(4, '\0'));
  EXPECT_EQ(head.substr(40, 4), std::string(4, '\0'));

  ASSERT_TRUE(finalize());
  EXPECT_FALSE(fs::exists(partial));
  const auto segments = received();
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].path, dir_.path() / "segment-000000.wav");
  EXPECT_DOUBLE_EQ(segments[0].duration_secs, 2.5);
  // All-zero audio is judged silent.
  EXPECT_EQ(segments[0].verdict, SpeechVerdict::Silence);
  EXPECT_EQ(fs::file_size(segments[0].path), 44u + 80'000u);
}

// A recording is the user's voice: readable by nobody else, whatever the process's mask.
TEST_F(SinkTest, SegmentFilesAreTheUsersAlone) {
  // umask returns the previous mask, which is restored once the partial file exists. A mask of 022
  // alone would let group and others read, so the owner-only check shows the sink sets the mode
  // itself.
  const mode_t mask = ::umask(022);
  open_sink(16000);
  feed(0.5, 16000, 1);
  ::umask(mask);
  const auto partial = dir_.path() / "segment-000000.wav.partial";
  EXPECT_EQ(fs::status(partial).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(finalize());
  EXPECT_EQ(fs::status(dir_.path() / "segment-000000.wav").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

// A link planted under the name of the segment being opened is not followed.
TEST_F(SinkTest, ALinkUnderTheSegmentsNameIsNotWrittenThrough) {
  const auto elsewhere = dir_.path() / "elsewhere.txt";
  testing::write_file(elsewhere, "theirs");
  // The link points at a file with other content and sits under the exact name the first segment's
  // partial file takes.
  fs::create_symlink(elsewhere, dir_.path() / "segment-000000.wav.partial");
  open_sink(16000);
  feed(0.5, 16000, 1);
  (void)finalize();
  // Whatever finalize returned, the linked file keeps its content.
  EXPECT_EQ(testing::read_file(elsewhere), "theirs");
}

TEST_F(SinkTest, ARecordingEndingOnASegmentBoundarySendsNoEmptySegment) {
  open_sink(16000);
  // Exactly 120 s fills segment 0, which is sent while feeding, and leaves no samples for a second
  // segment.
  feed(120, 16000, 1);
  ASSERT_EQ(received().size(), 1u);
  ASSERT_TRUE(finalize());
  EXPECT_TRUE(received().empty());
  EXPECT_FALSE(fs::exists(dir_.path() / "segment-000001.wav.partial"));
  // The index stays 1 because segment 1 was never opened or sent.
  EXPECT_EQ((**sink_->lock())->next_index(), 1);
}

TEST_F(SinkTest, SegmentsGoOnWhenTheReceiverIsGone) {
  open_sink(16000);
  { auto gone = std::move(channel_.receiver); }
  // The receiver was moved into a block and destroyed there, so sends reach nobody. Even so, 121 s
  // still yields both segment files and advances the index to 2.
  feed(121, 16000, 1);
  ASSERT_TRUE(finalize());
  EXPECT_TRUE(fs::exists(dir_.path() / "segment-000000.wav"));
  EXPECT_TRUE(fs::exists(dir_.path() / "segment-000001.wav"));
  EXPECT_EQ((**sink_->lock())->next_index(), 2);
}

// A name in the way (a folder) makes the finalisation's rename fail until it is removed.
TEST_F(SinkTest, AFailedFinalisationIsTriedAgainAndHandedOverWithItsIndex) {
  for (const bool more_audio : {true, false}) {
    SCOPED_TRACE(more_audio ? "before the next segment" : "at the stop");
    open_sink(16000);
    const auto obstacle = dir_.path() / "segment-000000.wav";
    // A folder under the final name makes the rename of segment 0 fail. The failure shows up in
    // the log while feeding, and nothing is sent.
    fs::create_directory(obstacle);
    feed(120, 16000, 1, 0.5f);
    EXPECT_FALSE(logs_.matching("Failed to write audio chunk: ").empty());
    EXPECT_TRUE(received().empty());

    fs::remove(obstacle);
    // In one pass the recovered segment is closed when the next audio arrives; in the other, only
    // at finalize. Both hand it over as index 0.
    if (more_audio) feed(1, 16000, 1, 0.25f);
    ASSERT_TRUE(finalize());

    const auto segments = received();
    ASSERT_EQ(segments.size(), more_audio ? 2u : 1u);
    EXPECT_EQ(segments[0].index, 0);
    EXPECT_DOUBLE_EQ(segments[0].duration_secs, 120.0);
    EXPECT_EQ(testing::read_file(obstacle).substr(0, 44), expected_header(1'920'000));
    if (more_audio) {
      EXPECT_EQ(segments[1].index, 1);
      EXPECT_DOUBLE_EQ(segments[1].duration_secs, 1.0);
    }
    EXPECT_EQ((**sink_->lock())->set_aside_segments(), 0u);
    // Empties the directory so the next pass starts with no files; received has already drained
    // the channel.
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove(entry.path());
  }
}

TEST_F(SinkTest, AFinalisationThatFailsTwiceIsKeptAsideAndCounted) {
  open_sink(16000);
  const auto obstacle = dir_.path() / "segment-000000.wav";
  fs::create_directory(obstacle);
  feed(120, 16000, 1, 0.5f);
  feed(1, 16000, 1, 0.25f);  // the retry fails too: the segment is kept aside with its index
  // Removed only after the retry has failed, so the kept audio stays under its .failed name.
  fs::remove(obstacle);
  ASSERT_TRUE(finalize());

  const auto segments = received();
  ASSERT_EQ(segments.size(), 1u);
  // The next segment comes after the kept one, whose audio came first.
  EXPECT_EQ(segments[0].index, 1);
  EXPECT_EQ(segments[0].path.filename(), "segment-000001.wav");
  EXPECT_DOUBLE_EQ(segments[0].duration_secs, 1.0);
  EXPECT_EQ((**sink_->lock())->next_index(), 2);
  EXPECT_EQ((**sink_->lock())->set_aside_segments(), 1u);
  // The failed segment's audio survives beside the next one instead of being overwritten.
  const auto kept = dir_.path() / "segment-000000.wav.failed";
  ASSERT_TRUE(fs::exists(kept));
  // A full 120 s of audio: 1,920,000 samples, or 3,840,000 bytes after the header.
  EXPECT_EQ(fs::file_size(kept), 44u + 3'840'000u);
  EXPECT_EQ(testing::read_file(kept).substr(44, 2), std::string("\xff\x3f", 2));  // 16383
}

TEST_F(SinkTest, APoisonedOrTakenSinkDropsBuffersSilently) {
  open_sink(16000);
  // A poisoned lock here, and an emptied optional below, both make writes drop their buffers,
  // leaving no file and no log record.
  sink_->poison_for_testing();
  feed(1, 16000, 1);
  open_sink(16000);
  **sink_->lock() = std::nullopt;
  feed(1, 16000, 1);
  EXPECT_TRUE(fs::is_empty(dir_.path()));
  EXPECT_TRUE(logs_.records().empty());
}

}  // namespace
}  // namespace tarnwick::audio::recorder
