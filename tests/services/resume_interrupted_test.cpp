// Start-up resume of interrupted recordings and queued hosted deletions, against the loopback
// stand-in with real segment files and a real SQLCipher history.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "auth/session.h"
#include "services/streaming_transcript/part_retry.h"
#include "services/streaming_transcript/resume.h"
#include "services/streaming_transcript/retry_line.h"
#include "storage/db.h"
#include "storage/recordings.h"
#include "storage/settings.h"
#include "support/account_test_bed.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/unresolved_data_folder.h"
#include "support/untakeable_segments.h"
#include "support/wav_files.h"

namespace tarnwick::services::streaming_transcript {
namespace {

namespace fs = std::filesystem;
using storage::db::Database;
using testing::Reply;

constexpr const char* SESSION = "9b2f4c1e-resume";
constexpr const char* TRANSCRIBE = "/v1/transcribe";

uint32_t u32_at(const std::string& bytes, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

class ResumeInterrupted : public ::testing::Test {
 protected:
  ResumeInterrupted() {
    bed_.sign_in("ann@example.com");
    root_ = auth::session::active_data_root(app());
    folder_ = root_ / "History" / "RecordingSessions" / SESSION;
    bed_.test.use_history(Database::open(root_ / "tarnwick.db", app().platform().keychain).value());
    fs::create_directories(folder_);
  }

  shell::App& app() { return bed_.app(); }
  Database& db() { return *bed_.test.state().db(); }

  // A segment as the recorder finished it.
  void write_segment(int32_t index, double seconds = 0.5) {
    testing::write_pcm16_wav(folder_ / fmt::format("segment-{:06}.wav", index),
                             std::vector<int16_t>(static_cast<std::size_t>(seconds * 16000), 300),
                             1, 16000);
  }
  // A segment whose writer was killed: both header sizes still 0.
  fs::path write_partial(int32_t index, std::size_t data_bytes) {
    const auto partial = folder_ / fmt::format("segment-{:06}.wav.partial", index);
    write_partial_at(partial, data_bytes);
    return partial;
  }
  void write_partial_at(const fs::path& partial, std::size_t data_bytes) {
    const auto finished = partial.parent_path() / "whole.tmp";
    testing::write_pcm16_wav(finished, std::vector<int16_t>(data_bytes / 2, 300), 1, 16000);
    std::string bytes = testing::read_file(finished);
    fs::remove(finished);
    bytes.replace(4, 4, std::string(4, '\0'));
    bytes.replace(40, 4, std::string(4, '\0'));
    std::ofstream(partial, std::ios::binary) << bytes;
  }

  // A dictation cut off while its parts were uploading.
  int64_t interrupted_transcript() {
    const int64_t id = db().create_streaming_transcript(SESSION).value().id;
    EXPECT_TRUE(db().mark_streaming_transcript_processing(id));
    return id;
  }

  // Runs the start-up resume and waits until every task it started has ended.
  void resume() {
    resume_interrupted(app());
    app().runtime().wait_idle_for_testing();
  }

  std::size_t uploads() const { return bed_.stub.requests("POST", TRANSCRIBE).size(); }

  testing::AccountTestBed bed_;
  fs::path root_;
  fs::path folder_;
};

TEST_F(ResumeInterrupted, PartialSegmentIsRepairedAndTheRecordingEndsTranscribed) {
  const int64_t id = interrupted_transcript();
  write_partial(0, 1'920'000);

  resume();

  const auto repaired = testing::read_file(folder_ / "segment-000000.wav");
  ASSERT_EQ(repaired.size(), 1'920'044u);
  EXPECT_EQ(u32_at(repaired, 4), 1'920'036u);
  EXPECT_EQ(u32_at(repaired, 40), 1'920'000u);
  EXPECT_FALSE(fs::exists(folder_ / "segment-000000.wav.partial"));
  const auto record = db().get_transcript(id).value().value();
  EXPECT_EQ(record.status, "complete");
  EXPECT_EQ(record.final_text, "hello world");
  EXPECT_DOUBLE_EQ(record.duration_secs, 60.0);
  EXPECT_EQ(uploads(), 1u);
}

TEST_F(ResumeInterrupted, EmptyPartialIsDroppedAndTheFinishedSegmentsAreStillTranscribed) {
  const int64_t id = interrupted_transcript();
  write_segment(0);
  const auto empty = write_partial(1, 0);

  resume();

  EXPECT_FALSE(fs::exists(empty));
  EXPECT_EQ(db().get_transcript(id).value()->status, "complete");
  EXPECT_EQ(db().list_transcript_parts(id).value().size(), 1u);
}

// A power loss can zero the block that holds the header while the samples behind it are kept.
TEST_F(ResumeInterrupted, PartialWithAZeroedHeaderIsRepairedAndTranscribed) {
  const int64_t id = interrupted_transcript();
  const auto partial = write_partial(0, 89'600);
  auto bytes = testing::read_file(partial);
  bytes.replace(0, 44, std::string(44, '\0'));
  std::ofstream(partial, std::ios::binary) << bytes;

  resume();

  const auto record = db().get_transcript(id).value().value();
  EXPECT_EQ(record.status, "complete");
  EXPECT_EQ(record.final_text, "hello world");
  EXPECT_DOUBLE_EQ(record.duration_secs, 2.8);
  EXPECT_EQ(uploads(), 1u);
}

// A leftover the recorder could not finish is transcribed with the rest under a number of its
// own when its number is taken; one no recovery takes is kept in its folder, named on the row,
// never sent, and does not keep the row from completing; a segment gone from between the others
// is named on the row as missing, not as kept.
TEST_F(ResumeInterrupted, EveryLeftoverEndsInARowThatCompletes) {
  const fs::path outside = root_ / "elsewhere.wav";
  const auto kept = [](std::string named) {
    return std::string(UNRECOVERED_AUDIO_MESSAGE) + " " + named;
  };
  const auto missing = [](std::string named) {
    return std::string(storage::recordings::MISSING_AUDIO_MESSAGE) + " " + named;
  };
  const struct {
    const char* planted;
    std::function<void()> plant;
    std::size_t uploads;
    std::optional<std::string> error;
    std::vector<std::string> kept_files;
  } cases[] = {
      {"a partial beside the finished segment of its number",
       [this] { write_partial(1, 3200); },
       3,
       std::nullopt,
       {}},
      {"three set aside under one number",
       [this] {
         for (const char* suffix : {"failed", "failed-2", "failed-1000"}) {
           fs::rename(write_partial(2, 3200),
                      folder_ / (std::string("segment-000002.wav.") + suffix));
         }
       },
       5,
       std::nullopt,
       {}},
      {"a link",
       [&] {
         write_partial_at(outside, 3200);
         fs::create_symlink(outside, folder_ / "segment-000009.wav.failed");
       },
       2,
       kept("segment-000009.wav.failed: A link to another file"),
       {"segment-000009.wav.failed"}},
      {"a header that is no WAV",
       [this] {
         std::ofstream(folder_ / "segment-000002.wav.partial", std::ios::binary)
             << std::string(3000, 'x');
       },
       2,
       kept("segment-000002.wav.partial: Partial recording has an invalid WAV header"),
       {"segment-000002.wav.partial"}},
      {"300 MiB",
       [this] { fs::resize_file(write_partial(2, 3200), 300 * 1024 * 1024); },
       2,
       kept("segment-000002.wav.partial: Longer than a recording segment can be"),
       {"segment-000002.wav.partial"}},
      {"a segment gone between two others",
       [this] {
         write_segment(3);
         write_segment(4);
       },
       4,
       missing("segment-000002.wav: missing"),
       {}},
      {"two segments gone in a row",
       [this] { write_segment(4); },
       3,
       missing("segment-000002.wav to segment-000003.wav: missing"),
       {}},
      {"a link and a segment gone",
       [&] {
         write_partial_at(outside, 3200);
         fs::create_symlink(outside, folder_ / "segment-000009.wav.failed");
         write_segment(3);
       },
       3,
       kept("segment-000009.wav.failed: A link to another file") + ". " +
           missing("segment-000002.wav: missing"),
       {"segment-000009.wav.failed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planted);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const int64_t id = interrupted_transcript();
    write_segment(0);
    write_segment(1);
    c.plant();
    const auto uploads_before = uploads();

    resume();

    const auto record = db().get_transcript(id).value().value();
    EXPECT_EQ(record.status, "complete");
    EXPECT_EQ(uploads() - uploads_before, c.uploads);
    EXPECT_EQ(db().list_transcript_parts(id).value().size(), c.uploads);
    EXPECT_EQ(record.error, c.error);
    // A file that is no segment stays where it was found.
    for (const auto& file : c.kept_files) {
      EXPECT_TRUE(fs::exists(fs::symlink_status(folder_ / file))) << file;
    }
    if (c.error) {
      EXPECT_EQ(record.audio_path, std::string("History/RecordingSessions/") + SESSION);
    }
    // The next start finds nothing left to do.
    resume();
    EXPECT_EQ(uploads() - uploads_before, c.uploads);
  }
}

// A segment no recovery takes, in the middle of a recording, leaves a gap in its text, not an
// end: the text of the segments on both sides is the completed row's, in order, and the file is
// named on the row and kept with the recording.
TEST_F(ResumeInterrupted, ASegmentNoRecoveryTakesLeavesAGapInTheTextNotAnEnd) {
  bed_.stub.answer_with("POST", TRANSCRIBE, [](const testing::RecordedRequest& request) {
    return Reply::json(
        200, {{"text", "part " + request.part("partIndex")->content}, {"language", "en"}});
  });
  for (const auto& untakeable : testing::untakeable_segments()) {
    SCOPED_TRACE(untakeable.kind);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const int64_t id = interrupted_transcript();
    write_segment(0);
    const auto planted = untakeable.plant(folder_, 1);
    write_segment(2);
    write_segment(3);
    const auto uploads_before = uploads();

    resume();

    const auto record = db().get_transcript(id).value().value();
    EXPECT_EQ(record.status, "complete");
    EXPECT_EQ(record.final_text, "part 0 part 2 part 3");
    EXPECT_THAT(record.error.value_or(""),
                ::testing::StartsWith(fmt::format("{} {}: {}", UNRECOVERED_AUDIO_MESSAGE, planted,
                                                  untakeable.reason)));
    EXPECT_EQ(uploads() - uploads_before, 3u);
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder_ / planted)));
    EXPECT_EQ(record.audio_path, std::string("History/RecordingSessions/") + SESSION);
  }
}

// The final step of a dictation did not end (the app quit during it, or storing its text failed):
// the next start ends it.
TEST_F(ResumeInterrupted, ARowLeftCleaningIsFinishedAtTheNextStart) {
  const int64_t id = interrupted_transcript();
  write_segment(0);
  ASSERT_TRUE(recover_session_files(app(), bed_.test.state(), id, SESSION));
  ASSERT_TRUE(db().complete_transcript_part(id, 0, "left", "en"));
  ASSERT_EQ(db().finish_streaming_transcript(id).value().status, "cleaning");

  resume();

  const auto record = db().get_transcript(id).value().value();
  EXPECT_EQ(record.status, "complete");
  EXPECT_EQ(record.raw_text, "left");
  EXPECT_FALSE(record.final_text.empty());
  EXPECT_EQ(uploads(), 0u);
}

// A dictation killed before its first samples reached the disk leaves a row and at most a header.
TEST_F(ResumeInterrupted, ADictationThatRecordedNothingIsRemoved) {
  const struct {
    const char* left;
    std::function<void()> leave;
  } cases[] = {
      {"an empty folder", [] {}},
      {"a header only", [this] { write_partial(0, 0); }},
      {"no folder", [this] { fs::remove_all(folder_); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    fs::create_directories(folder_);
    const int64_t id = db().create_streaming_transcript(SESSION).value().id;
    c.leave();

    resume();

    EXPECT_EQ(db().get_transcript(id).value(), std::nullopt);
    EXPECT_FALSE(fs::exists(folder_));
    EXPECT_EQ(uploads(), 0u);
  }
  EXPECT_EQ(bed_.test.logs().matching("nothing was recorded").size(), 3u);

  // Retried from the history, such a row answers why it goes.
  fs::create_directories(folder_);
  const int64_t id = db().create_streaming_transcript(SESSION).value().id;
  EXPECT_EQ(retry_failed_parts(app(), bed_.test.state(), storage::settings::load_settings(app()),
                               {.id = id, .session_id = SESSION}),
            std::unexpected(std::string(NOTHING_RECORDED)));
  EXPECT_EQ(db().get_transcript(id).value(), std::nullopt);
}

TEST_F(ResumeInterrupted, AnUnresolvedDataFolderRecoversNothingFromTheWorkingDirectory) {
  const int64_t id = interrupted_transcript();
  const auto partial = write_partial(0, 32'000);
  testing::UnresolvedDataFolder unresolved;
  const auto stray = fs::path("History/RecordingSessions") / SESSION / partial.filename();
  fs::create_directories(stray.parent_path());
  fs::copy_file(partial, stray);

  EXPECT_EQ(recover_session_files(app(), bed_.test.state(), id, SESSION),
            std::unexpected(std::string("app data dir unavailable")));
  EXPECT_TRUE(fs::exists(stray));
  EXPECT_TRUE(db().list_transcript_parts(id).value().empty());
}

TEST_F(ResumeInterrupted, EveryPartThatIsNotCompleteIsUploadedAgain) {
  const int64_t id = interrupted_transcript();
  for (int32_t index = 0; index < 3; ++index) write_segment(index);
  ASSERT_TRUE(recover_session_files(app(), bed_.test.state(), id, SESSION));
  ASSERT_TRUE(db().complete_transcript_part(id, 0, "first", "en"));
  ASSERT_TRUE(db().skip_silent_transcript_part(id, 1));
  ASSERT_TRUE(db().mark_transcript_part_processing(id, 2));

  resume();

  // The part cut off mid-upload and the silent one go again; the complete one does not.
  EXPECT_EQ(uploads(), 2u);
  const auto record = db().get_transcript(id).value().value();
  EXPECT_EQ(record.status, "complete");
  EXPECT_EQ(record.raw_text, "first hello world hello world");
}

// The final step of each resumed row trims the recordings beyond the newest ones. A row resumed
// past that limit is not complete yet and keeps its files: an upload of it still to start finds
// its segment.
TEST_F(ResumeInterrupted, RowsResumedPastTheKeptRecordingsAllComplete) {
  constexpr const char* CLEANUP = "/v1/cleanup";
  // Dated one second apart, so that the oldest are resumed first and are the ones past the limit.
  db().set_clock(bed_.clock);
  std::vector<int64_t> ids;
  std::vector<std::string> sessions;
  for (int64_t number = 0; number < storage::db::KEPT_RECORDINGS + 2; ++number) {
    sessions.push_back(fmt::format("{}-{}", SESSION, number));
    const auto folder = root_ / "History" / "RecordingSessions" / sessions.back();
    fs::create_directories(folder);
    // The second row has a segment more than its two upload permits.
    for (int32_t index = 0; index < (number == 1 ? 3 : 1); ++index) {
      testing::write_pcm16_wav(folder / fmt::format("segment-{:06}.wav", index),
                               std::vector<int16_t>(8000, 300), 1, 16000);
    }
    ids.push_back(db().create_streaming_transcript(sessions.back()).value().id);
    ASSERT_TRUE(db().mark_streaming_transcript_processing(ids.back()));
    // Held with its recording, as a row whose audio is not all in its text is.
    ASSERT_TRUE(db().set_streaming_transcript_audio(
        ids.back(), storage::recordings::session_audio_path(sessions.back())));
    bed_.clock->advance(std::chrono::seconds(1));
  }
  // The oldest row's text was all in: its resume goes straight to its final step.
  ASSERT_TRUE(recover_session_files(app(), bed_.test.state(), ids[0], sessions[0]));
  ASSERT_TRUE(db().complete_transcript_part(ids[0], 0, "left", "en"));
  bed_.stub.hold("POST", TRANSCRIBE);
  bed_.stub.hold("POST", CLEANUP);

  resume_interrupted(app());
  // The second row's first two segments are on their way; its third waits for a permit.
  ASSERT_TRUE(bed_.stub.wait_for_requests("POST", TRANSCRIBE, 2));
  bed_.stub.release("POST", CLEANUP);
  ASSERT_TRUE(testing::eventually(
      [&] { return db().get_transcript(ids[0]).value()->status == "complete"; }));
  bed_.stub.release("POST", TRANSCRIBE);

  // Every row complete, or an upload failed: a failed one waits out its retries on the stopped
  // clock until the app quits.
  const auto settled = [&] {
    bool all_complete = true;
    for (const int64_t id : ids) {
      const auto parts = db().list_transcript_parts(id).value();
      if (std::ranges::any_of(parts, [](const auto& part) { return part.status == "failed"; })) {
        return true;
      }
      all_complete = all_complete && db().get_transcript(id).value()->status == "complete";
    }
    return all_complete;
  };
  ASSERT_TRUE(testing::eventually(settled, std::chrono::seconds(60)));
  for (const int64_t id : ids) {
    const auto parts = db().list_transcript_parts(id).value();
    for (const auto& part : parts) EXPECT_EQ(part.error, std::nullopt) << part.audio_path;
  }
  if (HasFailure()) return;
  app().runtime().wait_idle_for_testing();

  for (std::size_t number = 0; number < ids.size(); ++number) {
    SCOPED_TRACE(sessions[number]);
    const auto record = db().get_transcript(ids[number]).value().value();
    EXPECT_EQ(record.status, "complete");
    EXPECT_FALSE(record.final_text.empty());
    EXPECT_EQ(record.error, std::nullopt);
  }
  EXPECT_EQ(uploads(), static_cast<std::size_t>(storage::db::KEPT_RECORDINGS) + 3);
}

// Resumes wait their turn. One whose turn comes after the account changed would read the other
// account's recordings into this history: its row is left for a later start under its account.
TEST_F(ResumeInterrupted, AResumeWhoseTurnComesAfterAnAccountChangeIsLeftForLater) {
  for (std::size_t number = 0; number <= RETRIES_AT_ONCE; ++number) {
    const auto session = fmt::format("{}-{}", SESSION, number);
    const auto folder = root_ / "History" / "RecordingSessions" / session;
    fs::create_directories(folder);
    testing::write_pcm16_wav(folder / "segment-000000.wav", std::vector<int16_t>(8000, 300), 1,
                             16000);
    const int64_t id = db().create_streaming_transcript(session).value().id;
    ASSERT_TRUE(db().mark_streaming_transcript_processing(id));
  }
  bed_.stub.hold("POST", TRANSCRIBE);

  resume_interrupted(app());
  ASSERT_TRUE(bed_.stub.wait_for_requests("POST", TRANSCRIBE, RETRIES_AT_ONCE));
  bed_.sign_in("bob@example.com");
  bed_.stub.release("POST", TRANSCRIBE);
  app().runtime().wait_idle_for_testing();

  EXPECT_EQ(uploads(), RETRIES_AT_ONCE);
  EXPECT_EQ(bed_.test.logs().matching("no longer waits as it did; left as it is").size(), 1u);
}

// A quit while the service holds the uploads of a running resume: the resume stops where it
// stands, leaves its row to the next start and logs no error for what it stopped.
TEST_F(ResumeInterrupted, AQuitStopsARunningResumeWithoutAnError) {
  const int64_t id = interrupted_transcript();
  write_segment(0);
  write_segment(1);
  bed_.stub.hold("POST", TRANSCRIBE);

  resume_interrupted(app());
  ASSERT_TRUE(bed_.stub.wait_for_requests("POST", TRANSCRIBE, 2));
  app().exit(0);
  ASSERT_TRUE(app().runtime().wait_tasks_idle_for_testing(std::chrono::seconds(30)));

  for (const auto& record : bed_.test.logs().records()) {
    EXPECT_NE(record.level, log::Level::Error) << record.message;
  }
  EXPECT_EQ(db().get_transcript(id).value()->status, "transcribing");
}

TEST_F(ResumeInterrupted, QueuedDeletionIsSentOnlyForTheSignedInAccount) {
  ASSERT_TRUE(db().queue_transcription_deletion("session-ann", std::string("ann@example.com")));
  ASSERT_TRUE(db().queue_transcription_deletion("session-bob", std::string("bob@example.com")));

  resume();

  EXPECT_EQ(bed_.stub.requests("DELETE", "/v1/transcribe/session/session-ann").size(), 1u);
  EXPECT_TRUE(bed_.stub.requests("DELETE", "/v1/transcribe/session/session-bob").empty());
  EXPECT_EQ(
      db().pending_transcription_deletions().value(),
      (std::vector<Database::PendingDeletion>{{"session-bob", std::string("bob@example.com")}}));
  EXPECT_EQ(bed_.test.logs()
                .matching("pending hosted transcription deletion failed: the account that "
                          "discarded this recording is not signed in")
                .size(),
            1u);
}

TEST(UnfinishedParts, KeepsEveryPartThatIsNotComplete) {
  std::vector<storage::models::TranscriptPart> parts;
  for (const char* status :
       {"complete", "skipped_silence", "failed", "recorded", "transcribing", "complete"}) {
    parts.push_back(storage::models::TranscriptPart{});
    parts.back().sequence = static_cast<int32_t>(parts.size() - 1);
    parts.back().status = status;
  }
  std::vector<int32_t> kept;
  for (const auto& part : unfinished_parts(parts)) kept.push_back(part.sequence);
  EXPECT_EQ(kept, (std::vector<int32_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace tarnwick::services::streaming_transcript
