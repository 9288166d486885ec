#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/db.h"
#include "storage/recordings.h"
#include "support/history_fixture.h"
#include "support/log_capture.h"

namespace tarnwick::storage::db {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::HistoryTest;
using ::testing::UnorderedElementsAreArray;

constexpr int64_t DAY = 86'400;

class DbRetention : public HistoryTest {
 protected:
  fs::path root() const { return files_.dir().path(); }

  // A transcript row dated `timestamp` in `status`, with a recording folder holding one file
  // when `audio` is given.
  int64_t transcript(int64_t timestamp, std::optional<std::string> audio = std::nullopt,
                     std::string_view status = "complete") {
    const int64_t id = files_.insert_transcript("t", timestamp);
    files_.execute("UPDATE transcripts SET status = '" + std::string(status) +
                   "' WHERE id = " + std::to_string(id));
    if (audio) {
      fs::create_directories(root() / *audio);
      std::ofstream(root() / *audio / "0.wav") << "RIFF";
      EXPECT_TRUE(database_->set_streaming_transcript_audio(id, *audio).has_value());
    }
    return id;
  }

  // Finalises a new dictation (dated now), which runs both trims with `data_root`.
  void finalize_dictation(const std::optional<fs::path>& data_root) {
    const int64_t id = streaming_with_parts({"complete:text"});
    ASSERT_TRUE(database_
                    ->finalize_streaming_transcript_text(id, "Text.", Translated::No, std::nullopt,
                                                         data_root)
                    .has_value());
  }

  std::vector<int64_t> ids() {
    std::vector<int64_t> out;
    EXPECT_TRUE(database_
                    ->for_each_transcript([&](int64_t, const models::TranscriptRecord& record) {
                      out.push_back(record.id);
                    })
                    .has_value());
    return out;
  }
};

TEST_F(DbRetention, NoLimitDeletesNothing) {
  transcript(START - 1000 * DAY, "History/old");
  for (const std::optional<uint32_t> days :
       {std::optional<uint32_t>(), std::optional<uint32_t>(0)}) {
    EXPECT_EQ(database_->trim_transcripts_older_than(days, root()).value(), 0u);
  }
  EXPECT_EQ(ids().size(), 1u);
}

TEST_F(DbRetention, AgeLimitDeletesOlderTranscriptsWithTheirRecordingsAndParts) {
  const int64_t old_one = transcript(START - 31 * DAY, "History/old");
  const int64_t edge = transcript(START - 30 * DAY, "History/edge");
  const int64_t future = transcript(START + 400 * DAY);
  files_.execute(
      "INSERT INTO transcript_parts (transcript_id, sequence, audio_path, "
      "duration_secs, checksum) VALUES (" +
      std::to_string(old_one) + ", 0, 'a', 1, 'c')");

  EXPECT_EQ(database_->trim_transcripts_older_than(30, root()).value(), 1u);
  EXPECT_THAT(ids(), ElementsAre(future, edge));
  EXPECT_FALSE(fs::exists(root() / "History/old"));
  EXPECT_TRUE(fs::exists(root() / "History/edge"));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM transcript_parts"), 0);
}

TEST_F(DbRetention, ImplausibleClockSkipsTheTrimWithAWarning) {
  testing::LogCapture logs;
  const int64_t newest = transcript(START - 400 * DAY);
  transcript(START + 10 * DAY);  // a row dated ahead of the clock is not the newest

  EXPECT_EQ(database_->trim_transcripts_older_than(30, root()).value(), 0u);
  EXPECT_THAT(ids().back(), newest);
  const auto warnings = logs.matching("retention trim");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].target, "tarnwick_lib::storage::db");
  EXPECT_EQ(warnings[0].message,
            "skipping the 30-day retention trim: the clock reads 400 days ahead of the newest "
            "transcript, which is not plausible. No transcript was deleted. The trim will run "
            "again once the clock and the history agree.");

  transcript(START - DAY);
  EXPECT_EQ(database_->trim_transcripts_older_than(30, root()).value(), 1u);
}

// A row still waiting for its text names no audio path; its recording is in its session's folder
// all the same, and goes with it.
TEST_F(DbRetention, AgeLimitTakesTheRecordingOfAWaitingRowWithIt) {
  const auto waiting = [&](int64_t timestamp, const std::string& session_id) {
    const int64_t id = database_->create_streaming_transcript(session_id).value().id;
    files_.execute("UPDATE transcripts SET status = 'needs_attention', timestamp = " +
                   std::to_string(timestamp) + " WHERE id = " + std::to_string(id));
    const auto folder = recordings::recording_session_dir(root(), session_id);
    fs::create_directories(folder);
    std::ofstream(folder / "segment-000000.wav") << "RIFF";
    return folder;
  };
  const auto old_one = waiting(START - 31 * DAY, "0b3e7c1a-0000-4000-8000-0000000000a1");
  const auto recent = waiting(START - DAY, "0b3e7c1a-0000-4000-8000-0000000000a2");

  EXPECT_EQ(database_->trim_transcripts_older_than(30, root()).value(), 1u);

  EXPECT_FALSE(fs::exists(old_one));
  EXPECT_TRUE(fs::exists(recent / "segment-000000.wav"));
}

TEST_F(DbRetention, AYearExactlyStillTrims) {
  transcript(START - 365 * DAY);
  EXPECT_EQ(database_->trim_transcripts_older_than(30, root()).value(), 1u);
}

TEST_F(DbRetention, FinalisingKeepsOnlyTheNewestTwentyRecordings) {
  std::vector<std::string> folders;
  for (int i = 0; i < 24; ++i) {
    folders.push_back("History/RecordingSessions/r" + std::to_string(i));
    transcript(START - 100 + i, folders.back());
  }
  const int64_t id = streaming_with_parts({"complete:newest"});
  ASSERT_TRUE(
      database_->set_streaming_transcript_audio(id, "History/RecordingSessions/new").has_value());
  ASSERT_TRUE(
      database_->finalize_streaming_transcript_text(id, "Newest.", Translated::No, 30, root())
          .has_value());

  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(folders[i]);
    EXPECT_EQ(fs::exists(root() / folders[i]), i >= 5);
  }
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM transcripts"), 25);
  EXPECT_EQ(database_->count_saved_recordings().value(), 20);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM transcripts WHERE audio_path IS NULL"), 5);
}

// Only a complete transcript is done with its recording. Every other status is a dictation still
// under way, whose uploads and final step read the files (recording, transcribing, cleaning), one
// waiting for a retry, or one whose recording is all there is of it.
TEST_F(DbRetention, RecordingsStillNeededAreKeptBeyondTheNewestTwenty) {
  std::vector<std::string> needed;
  int64_t timestamp = START - 100;
  for (const char* status :
       {"recording", "transcribing", "cleaning", "needs_attention", "failed", "no_speech",
        "stopped", "stopped_inactive", "stopped_cleaned", "stopped_inactive_cleaned"}) {
    needed.push_back(std::string("History/") + status);
    transcript(timestamp++, needed.back(), status);
  }
  needed.push_back("History/skipped");
  const int64_t skipped = transcript(timestamp++, needed.back());
  transcript(timestamp++, "History/complete");
  files_.execute(
      "INSERT INTO transcript_parts (transcript_id, sequence, audio_path, "
      "duration_secs, checksum, status) VALUES (" +
      std::to_string(skipped) + ", 0, 'a', 1, 'c', 'skipped_silence')");
  for (int i = 1; i < 20; ++i) transcript(START + i);  // the newest twenty have no recordings

  finalize_dictation(root());
  EXPECT_THAT(database_->list_referenced_audio_paths().value(), UnorderedElementsAreArray(needed));
  for (const auto& folder : needed) EXPECT_TRUE(fs::exists(root() / folder)) << folder;
  EXPECT_FALSE(fs::exists(root() / "History/complete"));
}

TEST_F(DbRetention, WithoutADataRootReferencesGoAndFilesStay) {
  transcript(START - 50 * DAY, "History/kept-on-disk");
  for (int i = 1; i < 20; ++i) transcript(START + i);
  finalize_dictation(std::nullopt);
  EXPECT_EQ(database_->count_saved_recordings().value(), 0);
  EXPECT_TRUE(fs::exists(root() / "History/kept-on-disk"));

  files_.execute("UPDATE transcripts SET audio_path = 'History/kept-on-disk', audio_saved = 1");
  EXPECT_TRUE(fs::exists(root() / "History/kept-on-disk"));

  EXPECT_EQ(database_->trim_transcripts_older_than(30, std::nullopt).value(), 1u);
  EXPECT_TRUE(fs::exists(root() / "History/kept-on-disk"));
}

TEST_F(DbRetention, AMissingRecordingFolderIsNoError) {
  const int64_t id = transcript(START - 40 * DAY, "History/gone");
  fs::remove_all(root() / "History/gone");
  testing::LogCapture logs;
  EXPECT_EQ(database_->trim_transcripts_older_than(30, root()).value(), 1u);
  EXPECT_TRUE(logs.matching("evicted").empty());
  EXPECT_FALSE(database_->get_transcript(id).value().has_value());
}

TEST_F(DbRetention, ClearingOneReferenceLeavesItsFiles) {
  const int64_t id = transcript(START, "History/a");
  ASSERT_TRUE(database_->clear_transcript_audio(id).has_value());
  EXPECT_EQ(record(id).audio_path, std::nullopt);
  EXPECT_FALSE(record(id).audio_saved);
  EXPECT_TRUE(fs::exists(root() / "History/a"));
}

TEST_F(DbRetention, WalkVisitsNewestFirstWithTheTotal) {
  EXPECT_EQ(database_->for_each_transcript([](int64_t, const auto&) { FAIL(); }).value(), 0);
  const int64_t older = transcript(START - 5);
  const int64_t newer = transcript(START);
  std::vector<std::pair<int64_t, int64_t>> seen;
  const auto visited =
      database_->for_each_transcript([&](int64_t total, const models::TranscriptRecord& record) {
        seen.emplace_back(total, record.id);
      });
  EXPECT_EQ(visited.value(), 2);
  EXPECT_THAT(seen, ElementsAre(std::pair{int64_t{2}, newer}, std::pair{int64_t{2}, older}));
}

}  // namespace
}  // namespace tarnwick::storage::db
