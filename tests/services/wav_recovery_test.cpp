// Repairing and listing the segment files of an interrupted recording session.

#include "services/streaming_transcript/wav_recovery.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>
#include <vector>

#include "audio/recorder/wav_segment_writer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick::services::streaming_transcript {
namespace {

namespace fs = std::filesystem;
using audio::recorder::SpeechVerdict;
using testing::read_pcm16_wav;
using testing::write_pcm16_wav;

// Samples per second of every segment these tests write; with mono 16-bit samples that is 32,000
// data bytes per second, the figure behind each duration checked below (1,920,000 bytes is 60 s,
// 3,200 bytes is 0.1 s).
constexpr uint32_t RATE = 16000;

// Reads the whole file as raw bytes; a missing file gives an empty string rather than an error.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Assembles the 32-bit little-endian value at `offset`, the byte order of the WAV header fields,
// by shifting in the highest byte (offset + 3) first; the caller must make sure four bytes exist
// there.
uint32_t u32_at(const std::string& bytes, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// A 16 kHz mono segment as the recorder leaves it when stopped mid-write: the canonical header
// with both sizes still 0, then `data_bytes` bytes of samples.
void write_partial(const fs::path& path, std::size_t data_bytes) {
  // Writes a finished WAV to a scratch file beside `path`, keeps its 44-byte header plus exactly
  // `data_bytes` of samples, and removes the scratch file before returning so no recovery call
  // below ever sees it.
  const fs::path finished = path.parent_path() / "finished.tmp";
  // Rounds the sample count up so odd sizes still have enough bytes to cut from: 1001 data bytes
  // need 501 samples (1002 bytes), then the cut at 44 + 1001 leaves half a sample at the end.
  write_pcm16_wav(finished, std::vector<int16_t>((data_bytes + 1) / 2, 1000), 1, RATE);
  std::string bytes = read_bytes(finished).substr(0, 44 + data_bytes);
  // Offsets 4 and 40 are the RIFF chunk size and the data chunk size of the canonical header;
  // zeroing both reproduces a writer stopped before it filled them in.
  bytes.replace(4, 4, std::string(4, '\0'));
  bytes.replace(40, 4, std::string(4, '\0'));
  write_bytes(path, bytes);
  fs::remove(finished);
}

void write_segment(const fs::path& path, double seconds) {
  // Silent samples, `seconds * RATE` of them truncated to a whole count, so 1.5 s gives 24,000
  // samples.
  write_pcm16_wav(path, std::vector<int16_t>(static_cast<std::size_t>(seconds * RATE), 0), 1, RATE);
}

// Each test gets its own temporary directory holding a `session` folder, and a log capture so
// tests can count how often recovery logged a given phrase.
class WavRecovery : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  fs::path folder_ = dir_.path() / "session";
  testing::LogCapture logs_;

  void SetUp() override { fs::create_directories(folder_); }
};

TEST_F(WavRecovery, PartialSegmentIsRepairedRenamedAndListedWithTheFinishedOnes) {
  write_segment(folder_ / "segment-000000.wav", 1.5);
  write_segment(folder_ / "segment-000001.wav", 0.5);
  // 1,920,000 data bytes at 32,000 bytes per second is the 60 s that the third listed segment must
  // report.
  write_partial(folder_ / "segment-000002.wav.partial", 1'920'000);

  const auto segments = recover_wav_files(folder_).value().segments;

  const auto repaired = read_bytes(folder_ / "segment-000002.wav");
  ASSERT_EQ(repaired.size(), 1'920'044u);
  // The repaired RIFF size is the file size minus its first 8 bytes: 1,920,044 - 8 = 1,920,036;
  // the data size is the 1,920,000 sample bytes.
  EXPECT_EQ(u32_at(repaired, 4), 1'920'036u);
  EXPECT_EQ(u32_at(repaired, 40), 1'920'000u);
  EXPECT_FALSE(fs::exists(folder_ / "segment-000002.wav.partial"));
  ASSERT_EQ(segments.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(segments[i].index, i);
    EXPECT_EQ(segments[i].verdict, SpeechVerdict::Uncertain);
  }
  EXPECT_DOUBLE_EQ(segments[0].duration_secs, 1.5);
  EXPECT_DOUBLE_EQ(segments[2].duration_secs, 60.0);
  EXPECT_EQ(segments[2].path, folder_ / "segment-000002.wav");
}

TEST_F(WavRecovery, PartialWithAnOddDataSizeKeepsWholeSamplesOnly) {
  write_partial(folder_ / "segment-000000.wav.partial", 1001);
  // 1001 bytes hold 500 whole samples and one stray byte; the repair drops that byte, giving data
  // size 1000, file size 1044 and RIFF size 1044 - 8 = 1036.
  const auto repaired = repair_partial_wav(folder_ / "segment-000000.wav.partial").value();
  ASSERT_EQ(repaired, folder_ / "segment-000000.wav");
  const auto bytes = read_bytes(*repaired);
  EXPECT_EQ(bytes.size(), 1044u);
  EXPECT_EQ(u32_at(bytes, 4), 1036u);
  EXPECT_EQ(u32_at(bytes, 40), 1000u);
  EXPECT_EQ(read_pcm16_wav(*repaired).samples.size(), 500u);
}

TEST_F(WavRecovery, PartialWithoutSamplesIsRemovedInsteadOfFailingEveryRecovery) {
  // Sizes 0 and 20 are shorter than a header and are written as plain filler bytes; 44 and 45 are
  // a zeroed header with no data or with half a sample, which still holds no whole sample. All
  // four cases must be removed and logged, one log line each.
  for (const std::size_t size : {0, 20, 44, 45}) {
    SCOPED_TRACE(size);
    const auto partial = folder_ / "segment-000001.wav.partial";
    if (size >= 44) {
      write_partial(partial, size - 44);
    } else {
      write_bytes(partial, std::string(size, 'R'));
    }
    write_segment(folder_ / "segment-000000.wav", 1);

    const auto recovered = recover_wav_files(folder_).value();
    const auto& segments = recovered.segments;
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].index, 0);
    EXPECT_TRUE(recovered.unrecoverable.empty());
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(folder_ / "segment-000001.wav"));
  }
  EXPECT_EQ(logs_.matching("removing partial recording without samples").size(), 4u);
}

// One damaged file must not keep the good audio beside it from ever being transcribed, nor is it
// ever tried again: it is kept, and named.
TEST_F(WavRecovery, PartialThatCannotBeRepairedIsSkippedAndKept) {
  // Each case damages the partial at index 1 in its own way and names the message recovery must
  // log and report for it.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> write;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"not a wav", [](const fs::path& path) { write_bytes(path, std::string(100, 'x')); },
       "Partial recording has an invalid WAV header"},
      {"a header only partly zeroed",
       [](const fs::path& path) {
         // Only the first 20 bytes are zeroed, so the header is neither intact nor wholly blank,
         // unlike the all-zero header repaired in the power-loss test further down.
         write_partial(path, 3200);
         auto bytes = read_bytes(path);
         bytes.replace(0, 20, std::string(20, '\0'));
         write_bytes(path, bytes);
       },
       "Partial recording has an invalid WAV header"},
      {"4 GiB",
       [](const fs::path& path) {
         write_partial(path, 2);
         // 2^32 bytes cannot be described by the 32-bit size fields of a WAV header, and is far
         // beyond any segment's length.
         fs::resize_file(path, uint64_t{1} << 32);  // sparse: takes no room on the disk
       },
       "Longer than a recording segment can be"},
  };
  // The damaged index 1 sits between a finished segment 0 and a repairable partial 2, so the
  // checks show both neighbours still listed; the folder is recreated at the end of each pass so
  // cases do not see each other's files.
  for (const auto& [name, write, error] : cases) {
    SCOPED_TRACE(name);
    const auto damaged = folder_ / "segment-000001.wav.partial";
    const auto logged_before = logs_.matching(error).size();
    write(damaged);
    write_segment(folder_ / "segment-000000.wav", 1);
    write_partial(folder_ / "segment-000002.wav.partial", 3200);

    const auto recovered = recover_wav_files(folder_);

    ASSERT_TRUE(recovered) << recovered.error();
    const auto& segments = recovered->segments;
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].index, 0);
    EXPECT_EQ(segments[1].index, 2);
    EXPECT_TRUE(fs::exists(damaged));
    EXPECT_EQ(logs_.matching(error).size(), logged_before + 1);
    EXPECT_TRUE(recovered->unrecoverable.empty());
    EXPECT_EQ(recovered->kept,
              std::vector<std::string>{std::string("segment-000001.wav.partial: ") + error});
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
}

// What a power loss can leave: the samples reached the disk, the block holding the header did not.
TEST_F(WavRecovery, PartialWithAZeroedHeaderGetsTheHeaderOfTheSegmentFormat) {
  const auto partial = folder_ / "segment-000000.wav.partial";
  // 89,601 bytes hold 44,800 whole samples (89,600 bytes), which at 32,000 bytes per second is 2.8
  // s; the odd byte is dropped by the repair.
  write_partial(partial, 89'601);  // 2.8 s and half a sample
  auto bytes = read_bytes(partial);
  // All 44 header bytes zeroed, the case where the repair must write the segment format's own
  // header instead of reading sizes from the file.
  bytes.replace(0, 44, std::string(44, '\0'));
  write_bytes(partial, bytes);

  const auto recovered = recover_wav_files(folder_).value();

  ASSERT_EQ(recovered.segments.size(), 1u);
  EXPECT_TRUE(recovered.unrecoverable.empty());
  EXPECT_DOUBLE_EQ(recovered.segments[0].duration_secs, 2.8);
  const auto repaired = folder_ / "segment-000000.wav";
  EXPECT_EQ(read_bytes(repaired).substr(0, 44),
            std::string(reinterpret_cast<const char*>(
                            audio::recorder::WavSegmentWriter::finished_header(89'600).data()),
                        44));
  const auto file = read_pcm16_wav(repaired);
  EXPECT_EQ(file.sample_rate, static_cast<int>(RATE));
  EXPECT_EQ(file.channels, 1);
  EXPECT_EQ(file.samples, std::vector<int16_t>(44'800, 1000));
}

TEST_F(WavRecovery, UnreadableSegmentIsSkippedWithAWarningAndKept) {
  write_segment(folder_ / "segment-000000.wav", 1);
  // A finished-looking name whose content is no WAV at all; it must be left in place, logged once
  // with "leaving", and named in `kept`.
  write_bytes(folder_ / "segment-000001.wav", "not a wav file at all");

  const auto recovered = recover_wav_files(folder_).value();
  ASSERT_EQ(recovered.segments.size(), 1u);
  EXPECT_EQ(recovered.segments[0].index, 0);
  EXPECT_EQ(logs_.matching("leaving").size(), 1u);
  EXPECT_TRUE(recovered.unrecoverable.empty());
  ASSERT_EQ(recovered.kept.size(), 1u);
  EXPECT_TRUE(recovered.kept[0].starts_with("segment-000001.wav: Not a readable WAV file"))
      << recovered.kept[0];
  EXPECT_TRUE(fs::exists(folder_ / "segment-000001.wav"));
}

// The recorder never writes more than 120 s to a segment: a longer file is not sent or counted.
TEST_F(WavRecovery, AFileLongerThanASegmentCanBeIsKeptNotTaken) {
  // Three ways to be over the 120 s limit: a set-aside file made 300 MiB (about 9,830 s at 32,000
  // bytes per second), a real 122 s segment, and a small file whose header claims 13,000 samples
  // at 100 Hz, which is 130 s.
  const struct {
    const char* name;
    std::function<void(const fs::path&)> write;
  } cases[] = {
      {"segment-000001.wav.failed",
       [](const fs::path& path) {
         write_partial(path, 3200);
         fs::resize_file(path, 300 * 1024 * 1024);  // sparse
       }},
      {"segment-000001.wav", [](const fs::path& path) { write_segment(path, 122); }},
      // Few bytes, yet a header that counts more than a segment's samples.
      {"segment-000002.wav",
       [](const fs::path& path) {
         write_pcm16_wav(path, std::vector<int16_t>(130 * 100, 0), 1, 100);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write_segment(folder_ / "segment-000000.wav", 1);
    c.write(folder_ / c.name);
    // Recorded so the check below can show the oversized file was neither truncated nor rewritten.
    const auto size = fs::file_size(folder_ / c.name);

    const auto recovered = recover_wav_files(folder_).value();

    ASSERT_EQ(recovered.segments.size(), 1u);
    EXPECT_EQ(recovered.kept, std::vector<std::string>{std::string(c.name) +
                                                       ": Longer than a recording segment can be"});
    EXPECT_EQ(fs::file_size(folder_ / c.name), size);
  }
}

// A leftover whose number a segment or a part already has, or another leftover took, goes after
// every number in use: its audio is transcribed too, and nothing is replaced. A name held by a
// file that is no segment leaves the number to the leftover, under another spelling.
TEST_F(WavRecovery, ALeftoverWhoseNumberIsTakenGetsANumberOfItsOwn) {
  // Segments 0 and 1 are finished, and part 1 has its own leftover partial. Index 3 has three
  // set-aside copies, index 4 a partial whose part is already stored, and index 9 a folder holding
  // the finished name plus a partial.
  write_segment(folder_ / "segment-000000.wav", 1);
  write_segment(folder_ / "segment-000001.wav", 1);
  write_partial(folder_ / "segment-000001.wav.partial", 3200);
  for (const char* suffix : {"failed", "failed-2", "failed-1000"}) {
    write_partial(folder_ / (std::string("segment-000003.wav.") + suffix), 6400);
  }
  write_partial(folder_ / "segment-000004.wav.partial", 1600);  // its part is stored
  fs::create_directory(folder_ / "segment-000009.wav");
  write_partial(folder_ / "segment-000009.wav.partial", 3200);
  const auto before = read_bytes(folder_ / "segment-000001.wav");

  // The second argument lists the indexes whose parts are already stored; here 4 counts as taken
  // even though no file for it remains.
  const auto recovered = recover_wav_files(folder_, {0, 1, 4}).value();

  // The numbers no file and no part had are named as gone, a run of them at once.
  EXPECT_EQ(recovered.kept, (std::vector<std::string>{
                                "segment-000009.wav: Not a plain file",
                                "segment-000002.wav: missing",
                                "segment-000005.wav to segment-000008.wav: missing",
                            }));
  EXPECT_TRUE(recovered.unrecoverable.empty());
  // The highest number in use is 9, so the displaced leftovers get 10 to 13: the partial of 1
  // (3,200 bytes, 0.1 s), two of the three copies of 3 (0.2 s each) and the partial of 4 (1,600
  // bytes, 0.05 s). The partial of 9 keeps its number under the short spelling, because the
  // six-digit name belongs to a folder.
  std::vector<std::tuple<int32_t, double, std::string>> segments;
  for (const auto& segment : recovered.segments) {
    segments.emplace_back(segment.index, segment.duration_secs, segment.path.filename().string());
  }
  EXPECT_EQ(segments, (std::vector<std::tuple<int32_t, double, std::string>>{
                          {0, 1.0, "segment-000000.wav"},
                          {1, 1.0, "segment-000001.wav"},
                          {3, 0.2, "segment-000003.wav"},
                          {9, 0.1, "segment-9.wav"},
                          {10, 0.1, "segment-000010.wav"},
                          {11, 0.2, "segment-000011.wav"},
                          {12, 0.2, "segment-000012.wav"},
                          {13, 0.05, "segment-000013.wav"},
                      }));
  EXPECT_EQ(read_bytes(folder_ / "segment-000001.wav"), before);
  EXPECT_FALSE(fs::exists(folder_ / "segment-000004.wav"));
  // Nine entries remain: the segments numbered 0, 1, 3 and 10 to 13, the folder named as segment
  // 9, and the short-named segment 9; every partial and set-aside name has been renamed away.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 9);
}

// A link planted under a segment's name must not make the recovery rewrite, rename or upload the
// file it leads to; nor may anything else that is not a plain file be taken.
TEST_F(WavRecovery, OnlyPlainFilesInsideTheSessionFolderAreHandled) {
  // The folder holds one real segment plus a symbolic link to a partial, a symbolic link to a
  // finished file, a folder, a named pipe, and hard links to both outside files, none of which may
  // be touched.
  const auto outside = dir_.path() / "elsewhere.wav";
  write_partial(outside, 3200);
  const auto outside_bytes = read_bytes(outside);
  write_segment(dir_.path() / "finished-elsewhere.wav", 1);
  write_segment(folder_ / "segment-000000.wav", 1);
  fs::create_symlink(outside, folder_ / "segment-000052.wav.partial");
  fs::create_symlink(dir_.path() / "finished-elsewhere.wav", folder_ / "segment-000053.wav");
  fs::create_directories(folder_ / "segment-000054.wav");
  ASSERT_EQ(::mkfifo((folder_ / "segment-000055.wav.partial").c_str(), 0600), 0);
  // A second name of a file elsewhere is the same file: a hard link.
  fs::create_hard_link(outside, folder_ / "segment-000056.wav.partial");
  fs::create_hard_link(dir_.path() / "finished-elsewhere.wav", folder_ / "segment-000057.wav");
  const auto finished_elsewhere = read_bytes(dir_.path() / "finished-elsewhere.wav");

  const auto recovered = recover_wav_files(folder_).value();

  ASSERT_EQ(recovered.segments.size(), 1u);
  EXPECT_EQ(recovered.segments[0].index, 0);
  EXPECT_TRUE(recovered.unrecoverable.empty());
  // Each is named once, with why, and left where it is.
  EXPECT_EQ(recovered.kept, (std::vector<std::string>{
                                "segment-000052.wav.partial: A link to another file",
                                "segment-000053.wav: A link to another file",
                                "segment-000054.wav: Not a plain file",
                                "segment-000055.wav.partial: Not a plain file",
                                "segment-000056.wav.partial: A file with more than one name",
                                "segment-000057.wav: A file with more than one name",
                            }));
  EXPECT_EQ(read_bytes(outside), outside_bytes);
  EXPECT_EQ(read_bytes(dir_.path() / "finished-elsewhere.wav"), finished_elsewhere);
  EXPECT_TRUE(fs::is_symlink(folder_ / "segment-000052.wav.partial"));
  // `symlink_status` is used so that even a dangling link counts; no repaired file may appear
  // beside the linked partial.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / "segment-000052.wav")));
  EXPECT_TRUE(fs::exists(folder_ / "segment-000056.wav.partial"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / "segment-000056.wav")));
  // One "leaving" log line for each of the six entries that are not plain files.
  EXPECT_EQ(logs_.matching("leaving").size(), 6u);
}

TEST_F(WavRecovery, APartialThatIsALinkIsNotRepaired) {
  const struct {
    const char* name;
    // A plain function pointer is enough because neither lambda captures anything; the cases
    // differ only in the kind of link made.
    void (*link)(const fs::path& target, const fs::path& name);
  } cases[] = {
      {"symbolic", [](const fs::path& t, const fs::path& n) { fs::create_symlink(t, n); }},
      {"hard", [](const fs::path& t, const fs::path& n) { fs::create_hard_link(t, n); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outside = dir_.path() / (std::string(c.name) + "-elsewhere.wav");
    write_partial(outside, 3200);
    const auto outside_bytes = read_bytes(outside);
    const auto partial = folder_ / (std::string(c.name) + "-segment-000001.wav.partial");
    c.link(outside, partial);

    // Called directly on the link, not through the folder scan, so the refusal is checked in the
    // repair step itself.
    const auto repaired = repair_partial_wav(partial);

    EXPECT_FALSE(repaired);
    EXPECT_EQ(read_bytes(outside), outside_bytes);
    // The link's own name must still be there; `symlink_status` keeps a symbolic link from being
    // followed to its target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(partial)));
  }
}

TEST_F(WavRecovery, ASessionFolderThatIsALinkIsLeftAlone) {
  const auto elsewhere = dir_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  write_partial(elsewhere / "segment-000000.wav.partial", 3200);
  const auto linked = dir_.path() / "linked-session";
  // The session path itself is a link to a folder holding a repairable partial; recovery must list
  // nothing from it and leave the partial unrepaired.
  fs::create_directory_symlink(elsewhere, linked);

  const auto recovered = recover_wav_files(linked).value();

  EXPECT_TRUE(recovered.segments.empty());
  EXPECT_TRUE(fs::exists(elsewhere / "segment-000000.wav.partial"));
  EXPECT_EQ(logs_.matching("not a plain folder").size(), 1u);
}

TEST_F(WavRecovery, OnlySegmentNamesAreTaken) {
  write_segment(folder_ / "segment-000003.wav", 1);
  // Neither `take-1.wav` nor the `.flac` file has a name the recorder gives, so each is left in
  // place and logged once.
  write_segment(folder_ / "take-1.wav", 1);
  write_segment(folder_ / "segment-000004.flac", 1);
  const auto segments = recover_wav_files(folder_).value().segments;
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].index, 3);
  // Left where they are, each named once.
  EXPECT_EQ(logs_.matching("alone: not a name it is given").size(), 2u);
  EXPECT_TRUE(fs::exists(folder_ / "take-1.wav"));
}

TEST_F(WavRecovery, MissingFolderHasNoSegments) {
  // A folder that does not exist yields a value with no segments rather than an error.
  EXPECT_TRUE(recover_wav_files(dir_.path() / "gone").value().segments.empty());
}

// Only as the recorder writes them: six digits, or the number without leading zeros that a
// repair gives; no sign, nothing beyond the recorder's range, and set-aside names as it counts
// them.
TEST(SegmentNumber, ReadsOnlyTheNamesTheRecorderWrites) {
  // Set-aside suffixes from -2 to -1000 are accepted, while -1, -1001, a leading zero, an
  // overflowing number, an empty suffix or a non-digit are not. Numbers are six digits or have no
  // leading zeros, up to 999,999, and any sign, space, capital letter or non-ASCII byte rules the
  // name out.
  const std::vector<std::pair<std::string, std::optional<int32_t>>> cases = {
      {"segment-000003.wav", 3},
      {"segment-000003.wav.partial", 3},
      {"segment-000003.wav.failed", 3},
      {"segment-000003.wav.failed-2", 3},
      {"segment-000003.wav.failed-1000", 3},
      {"segment-000003.wav.failed-1", std::nullopt},
      {"segment-000003.wav.failed-1001", std::nullopt},
      {"segment-000003.wav.failed-02", std::nullopt},
      {"segment-000003.wav.failed-99999999999999999999", std::nullopt},
      {"segment-000003.wav.failed-", std::nullopt},
      {"segment-000003.wav.failed-x", std::nullopt},
      {"segment-000003.wav.wav", std::nullopt},
      {"segment-3.wav", 3},
      {"segment-0.wav", 0},
      {"segment-999999.wav", 999'999},
      {"segment-1000000.wav", std::nullopt},
      {"segment-0000003.wav", std::nullopt},
      {"segment-0003.wav", std::nullopt},
      {"segment-+3.wav", std::nullopt},
      {"segment--1.wav", std::nullopt},
      {"segment--1.wav.failed", std::nullopt},
      {"segment-2147483647.wav", std::nullopt},
      {"segment-.wav", std::nullopt},
      {"segment-+.wav", std::nullopt},
      {"segment- 3.wav", std::nullopt},
      {"segment-3x.wav", std::nullopt},
      {"Segment-3.wav", std::nullopt},
      {"segment-\xff.wav", std::nullopt},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    // Each name is checked alone through the recorder's own parser, so the rules hold wherever
    // recovery reads a segment number.
    EXPECT_EQ(audio::recorder::segment_number(name), expected);
  }
}

}  // namespace
}  // namespace tarnwick::services::streaming_transcript
