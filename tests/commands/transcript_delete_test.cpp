// Deleting a stored transcript: its row, its audio and the service's copy of its recording
// session, with the hosted deletion queued when it cannot be sent.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "auth/account_state.h"
#include "auth/session.h"
#include "services/streaming_transcript/resume.h"
#include "storage/db.h"
#include "storage/recordings.h"
#include "storage/settings.h"
#include "support/account_test_bed.h"
#include "support/db_files.h"
#include "support/wav_files.h"

namespace tarnwick::commands::stats {
namespace {

using storage::db::Database;
using testing::Reply;

constexpr std::string_view SESSION = "3f1c2a9e-0000-4000-8000-000000000001";

class TranscriptDelete : public ::testing::Test {
 protected:
  TranscriptDelete() { bed_.test.use_history(database_); }

  std::filesystem::path data_root() { return auth::session::active_data_root(bed_.app()); }
  // Signs `email` in, with the history moved into its account's folder as a sign-in moves it.
  void sign_in(std::string email) {
    bed_.sign_in(std::move(email));
    ASSERT_TRUE(database_->reopen(data_root() / "tarnwick.db"));
    bed_.test.use_history(database_);
  }
  // The row as the page names it: its id with its recording session.
  static nlohmann::json row(int64_t id, std::optional<std::string_view> session = SESSION) {
    return {{"id", id},
            {"sessionId", session ? nlohmann::json(*session) : nlohmann::json(nullptr)}};
  }

  // A streaming transcript of SESSION whose recording folder holds one segment file.
  int64_t session_transcript() {
    const int64_t id = database_->create_streaming_transcript(SESSION).value().id;
    const auto folder = storage::recordings::recording_session_dir(data_root(), SESSION);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "segment-000000.wav") << "RIFF";
    const std::string audio = "History/RecordingSessions/" + std::string(SESSION);
    EXPECT_TRUE(database_->set_streaming_transcript_audio(id, audio));
    return id;
  }

  std::vector<Database::PendingDeletion> queue() {
    return database_->pending_transcription_deletions().value();
  }
  std::size_t updates() { return bed_.test.pages().events_named("transcript:updated").size(); }
  std::string delete_path() const { return "/v1/transcribe/session/" + std::string(SESSION); }

  testing::AccountTestBed bed_;
  // Where start-up opens the history while nobody is signed in.
  testing::DbFiles files_{data_root() / "tarnwick.db"};
  std::shared_ptr<Database> database_ = files_.open();
};

TEST_F(TranscriptDelete, UnknownIdSucceedsWithoutTouchingAnything) {
  EXPECT_EQ(bed_.test.invoke("delete_transcript", row(999)).value(), nullptr);
  EXPECT_EQ(updates(), 0u);
  EXPECT_TRUE(queue().empty());
}

TEST_F(TranscriptDelete, PlainRowIsRemovedAndAnnounced) {
  const int64_t id = files_.insert_transcript("hello");
  EXPECT_EQ(bed_.test.invoke("delete_transcript", row(id, std::nullopt)).value(), nullptr);
  EXPECT_FALSE(database_->get_transcript(id).value());
  EXPECT_EQ(updates(), 1u);
  EXPECT_TRUE(bed_.stub.requests().empty());
}

TEST_F(TranscriptDelete, SessionRowTakesItsAudioAndTheHostedCopyWithIt) {
  sign_in("ann@example.com");
  const int64_t id = session_transcript();
  EXPECT_EQ(bed_.test.invoke("delete_transcript", row(id)).value(), nullptr);
  EXPECT_FALSE(
      std::filesystem::exists(storage::recordings::recording_session_dir(data_root(), SESSION)));
  EXPECT_EQ(bed_.stub.requests("DELETE", delete_path()).size(), 1u);
  EXPECT_TRUE(queue().empty());
}

TEST_F(TranscriptDelete, UnreachableServiceLeavesTheDeletionQueuedWithTheAccount) {
  sign_in("ann@example.com");
  const int64_t id = session_transcript();
  bed_.stub.script("DELETE", delete_path(), Reply::text(500, "down"));
  EXPECT_EQ(bed_.test.invoke("delete_transcript", row(id)).value(), nullptr);
  EXPECT_EQ(queue(), (std::vector<Database::PendingDeletion>{
                         {std::string(SESSION), std::string("ann@example.com")}}));
  EXPECT_EQ(bed_.test.logs().matching("hosted transcript deletion queued for retry: ").size(), 1u);
}

TEST_F(TranscriptDelete, SignedOutDeletionIsQueuedWithoutAnAccount) {
  const int64_t id = session_transcript();
  EXPECT_EQ(bed_.test.invoke("delete_transcript", row(id)).value(), nullptr);
  EXPECT_EQ(queue(),
            (std::vector<Database::PendingDeletion>{{std::string(SESSION), std::nullopt}}));
}

TEST_F(TranscriptDelete, AudioThatCannotBeRemovedStillQueuesTheHostedDeletion) {
  const int64_t id = database_->create_streaming_transcript(SESSION).value().id;
  ASSERT_TRUE(database_->set_streaming_transcript_audio(id, std::string("../elsewhere")));
  bed_.stub.script("DELETE", delete_path(), Reply::text(500, "down"));

  const auto answer = bed_.test.invoke("delete_transcript", row(id));
  EXPECT_EQ(answer.error(), "io error: refusing to delete a path outside the data root");
  EXPECT_FALSE(database_->get_transcript(id).value());
  EXPECT_EQ(queue().size(), 1u);
}

// After a switch, even while a dictation of the earlier account runs, the page's deletions reach
// only the new account's history: the earlier account's row and recording stay where they are.
TEST_F(TranscriptDelete, AfterASwitchADeletionNeverReachesTheEarlierAccountsHistory) {
  sign_in("ann@example.com");
  const auto folder = storage::recordings::recording_session_dir(data_root(), SESSION);
  const int64_t id = session_transcript();
  {
    const auth::DictationScope dictating(bed_.app());
    bed_.sign_in("bob@example.com");
    auth::session::rescope_after_session_change(bed_.app());
    ASSERT_NE(storage::recordings::recording_session_dir(data_root(), SESSION), folder);

    EXPECT_EQ(bed_.test.invoke("delete_transcript", row(id)).value(), nullptr);

    EXPECT_TRUE(std::filesystem::exists(folder));
    EXPECT_TRUE(database_->get_transcript(id).value());
  }
}

// A row still waiting for its text names no audio path, but its recording is in its session's
// folder all the same: deleting the row takes that recording with it, kept or not, and the next
// start finds nothing to send.
class WaitingTranscriptDelete : public TranscriptDelete,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(WaitingTranscriptDelete, IsNeverSentAtTheNextStart) {
  sign_in("ann@example.com");
  auto settings = storage::settings::load_settings(bed_.app());
  settings.keep_audio_recordings = GetParam();
  ASSERT_TRUE(storage::settings::save_settings(bed_.app(), settings).has_value());
  const int64_t id = database_->create_streaming_transcript(SESSION).value().id;
  const auto folder = storage::recordings::recording_session_dir(data_root(), SESSION);
  std::filesystem::create_directories(folder);
  testing::write_pcm16_wav(folder / "segment-000000.wav", std::vector<int16_t>(1600, 300), 1,
                           16000);
  ASSERT_TRUE(database_->mark_streaming_transcripts_interrupted());  // as the last start left it
  ASSERT_EQ(database_->get_transcript(id).value()->audio_path, std::nullopt);

  EXPECT_EQ(bed_.test.invoke("delete_transcript", row(id)).value(), nullptr);
  services::streaming_transcript::resume_interrupted(bed_.app());  // the next start
  bed_.app().runtime().wait_idle_for_testing();

  EXPECT_TRUE(bed_.stub.requests("POST", "/v1/transcribe").empty());
  EXPECT_EQ(database_->count_transcripts().value(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(RecordingsKeptOrNot, WaitingTranscriptDelete, ::testing::Bool());

}  // namespace
}  // namespace tarnwick::commands::stats
