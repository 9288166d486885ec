// The take-up of recording folders that no row of the history names, at start and after a history
// set aside as damaged, and what it must never take: the audio of a cancelled dictation, names the
// recorder does not give, a folder a dictation still works on, and a recording sent again without
// end. Against the loopback account stand-in, with real WAV files and a real SQLCipher history.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/recorder/session_names.h"
#include "auth/session.h"
#include "crypto/digest.h"
#include "runtime/channel.h"
#include "services/streaming_transcript.h"
#include "services/streaming_transcript/resume.h"
#include "services/streaming_transcript/session_task.h"
#include "services/streaming_transcript/unnamed_recordings.h"
#include "storage/db.h"
#include "storage/db_recovery.h"
#include "storage/settings.h"
#include "support/account_test_bed.h"
#include "support/db_files.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick::services::streaming_transcript::take_up {
namespace {

namespace fs = std::filesystem;
using audio::recorder::SpeechVerdict;
using testing::Reply;

constexpr const char* TRANSCRIBE = "/v1/transcribe";

class TakeUpTest : public ::testing::Test {
 protected:
  TakeUpTest() {
    bed_.sign_in("ann@example.com");
    root_ = auth::session::active_data_root(app());
    // Opened as at start-up: damage found later sets the history aside and starts a fresh one.
    bed_.test.use_history(
        storage::db_recovery::open_and_notify(app(), root_ / "tarnwick.db").value());
    resume_after_set_asides(app(), db());
  }

  shell::App& app() { return bed_.app(); }
  storage::db::Database& db() { return *bed_.test.state().db(); }

  fs::path sessions() const { return root_ / "History" / "RecordingSessions"; }
  fs::path folder(std::string_view session_id) const {
    return sessions() / std::string(session_id);
  }
  // A second of sound under `name`, as the recorder finishes a segment.
  void write_segment(const fs::path& path) {
    fs::create_directories(path.parent_path());
    testing::write_pcm16_wav(path, std::vector<int16_t>(16000, 300), 1, 16000);
  }
  // The same with its header sizes never written, as a killed recorder leaves it.
  void write_partial(const fs::path& path) {
    write_segment(path);
    auto bytes = testing::read_file(path);
    bytes.replace(4, 4, std::string(4, '\0'));
    bytes.replace(40, 4, std::string(4, '\0'));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  void use_settings(bool keep_recordings) {
    auto settings = storage::settings::load_settings(app());
    settings.keep_audio_recordings = keep_recordings;
    ASSERT_TRUE(storage::settings::save_settings(app(), settings).has_value());
  }

  // The next start of the app, and everything it started, waited for.
  void next_start() {
    resume_interrupted(app());
    app().runtime().wait_idle_for_testing();
  }
  // Damage found by an operation of the app: the history is set aside and a fresh one started;
  // the take-up that follows is waited for.
  void damage_and_set_aside_history() {
    testing::damage_first_page(root_ / "tarnwick.db");
    ASSERT_FALSE(db().count_transcripts().has_value());
    app().runtime().wait_idle_for_testing();
  }

  std::size_t uploads() const { return bed_.stub.requests("POST", TRANSCRIBE).size(); }
  std::vector<storage::models::TranscriptRecord> rows() {
    return db().get_transcript_history(100, 0).value();
  }

  testing::AccountTestBed bed_;
  fs::path root_;
};

// A dictation cancelled while the history cannot record it (here found damaged, and set aside
// with the row) leaves no recording behind for the next start to send, kept or not.
class CancelledDictationTest : public TakeUpTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CancelledDictationTest, WhoseHistoryStepsFailIsNeverSentAtTheNextStart) {
  use_settings(/*keep_recordings=*/GetParam());
  const auto session_id = crypto::random_uuid_v4();
  const auto segment = folder(session_id) / audio::recorder::segment_file_name(0);
  auto channel = audio::recorder::make_segment_channel();
  auto handle = start(app(), storage::settings::load_settings(app()), session_id,
                      std::move(channel.receiver), nullptr);
  ASSERT_TRUE(handle) << handle.error();
  bed_.stub.hold("POST", TRANSCRIBE);
  write_segment(segment);
  ASSERT_TRUE(channel.sender.send({segment, 1.0, 0, SpeechVerdict::Detected}));
  ASSERT_TRUE(bed_.stub.wait_for_requests("POST", TRANSCRIBE, 1));
  write_partial(folder(session_id) / "segment-000001.wav.partial");  // still being written

  testing::damage_first_page(root_ / "tarnwick.db");
  std::move(*handle).cancel();
  EXPECT_TRUE(app().runtime().wait_tasks_idle_for_testing(std::chrono::seconds(10)));
  bed_.stub.release("POST", TRANSCRIBE);
  app().runtime().wait_idle_for_testing();
  ASSERT_EQ(db().set_aside_count(), 1u);  // the cancel's own steps found the damage
  next_start();

  EXPECT_EQ(uploads(), 1u);  // the one cut off by the cancel
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(fs::exists(folder(session_id)));
}

INSTANTIATE_TEST_SUITE_P(RecordingsKeptOrNot, CancelledDictationTest, ::testing::Bool());

// Names the recorder never gives are none of its: each is left as it is and logged once,
// escaped, and the user's own audio beside it is taken up as it would be without it.
TEST_F(TakeUpTest, PlantedNamesAreLeftAlone) {
  const struct {
    const char* planted;
    // Where: a folder among the recording sessions, or an entry in the user's own session folder.
    bool in_session_folder;
    std::string name;
    std::function<void(const fs::path&)> plant;
    std::string logged;  // the log line that names it
  } cases[] = {
      {"a folder with a line break", false, "a\nb",
       [this](const fs::path& entry) { write_segment(entry / "segment-000000.wav"); },
       R"("a\nb" in the recordings alone)"},
      {"a folder named like an option", false, "-rf",
       [this](const fs::path& entry) { write_segment(entry / "segment-000000.wav"); },
       R"("-rf" in the recordings alone)"},
      {"a folder that turns its name around", false, "3a1f\u202Eevaw.0000",
       [this](const fs::path& entry) { write_segment(entry / "segment-000000.wav"); },
       R"("3a1f\u202eevaw.0000" in the recordings alone)"},
      {"segment number -1 set aside", true, "segment--1.wav.failed",
       [this](const fs::path& entry) { write_partial(entry); }, R"("segment--1.wav.failed" in)"},
      {"a number beyond the recorder's", true, "segment-2147483647.wav",
       [this](const fs::path& entry) { write_segment(entry); }, R"("segment-2147483647.wav" in)"},
      {"a mark that is a folder", true, ".text-stored",
       [](const fs::path& entry) { fs::create_directories(entry); }, "alone: it is no mark"},
      {"a mark that is a dangling link", true, ".text-stored",
       [this](const fs::path& entry) { fs::create_symlink(root_ / "nowhere", entry); },
       "alone: it is no mark"},
  };
  use_settings(/*keep_recordings=*/true);  // the planted entry is then still there to be seen
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planted);
    fs::remove_all(sessions());
    // The user's own recording, cut off while its second segment was written, its row gone.
    const auto user = crypto::random_uuid_v4();
    write_segment(folder(user) / "segment-000000.wav");
    write_partial(folder(user) / "segment-000001.wav.partial");
    const auto entry = (c.in_session_folder ? folder(user) : sessions()) / c.name;
    c.plant(entry);
    const auto planted = fs::symlink_status(entry).type();
    const auto rows_before = rows().size();
    const auto uploads_before = uploads();
    const auto logged_before = bed_.test.logs().matching(c.logged).size();

    next_start();

    // The user's two segments, and nothing planted.
    EXPECT_EQ(uploads() - uploads_before, 2u);
    const auto now = rows();
    ASSERT_EQ(now.size(), rows_before + 1);
    for (const auto& row : now) {
      EXPECT_EQ(row.status, "complete");
      EXPECT_TRUE(
          audio::recorder::is_session_id(db().streaming_session_id(row.id).value().value()));
    }
    EXPECT_EQ(db().streaming_session_id(now.front().id).value(), user);
    EXPECT_EQ(now.front().raw_text, "hello world hello world");
    EXPECT_EQ(fs::symlink_status(entry).type(), planted);
    const auto logged = bed_.test.logs().matching(c.logged);
    ASSERT_EQ(logged.size() - logged_before, 1u);
    EXPECT_EQ(logged.back().message.find('\n'), std::string::npos);
  }
}

// A folder a dictation is writing has no row yet at first; the take-up leaves it to its dictation
// (no repair of the segment being written, no row of its own), and takes it up once let go of.
TEST_F(TakeUpTest, AFolderADictationWorksOnIsLeftToIt) {
  const auto session_id = crypto::random_uuid_v4();
  const auto partial = folder(session_id) / "segment-000000.wav.partial";
  write_partial(partial);
  const auto written = crypto::sha256_hex(testing::read_file(partial));
  {
    const auto claim = bed_.test.state().recordings_in_use->claim(session_id);
    next_start();
    damage_and_set_aside_history();

    EXPECT_EQ(crypto::sha256_hex(testing::read_file(partial)), written);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(uploads(), 0u);
  }
  next_start();

  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].status, "complete");
  EXPECT_EQ(uploads(), 1u);
}

// Damage found again and again while a recording is being taken up: each take-up sends it once
// more, up to the bound; then it is kept in a row of its own, unsent, for the user to retry.
TEST_F(TakeUpTest, ARecordingIsSentABoundedNumberOfTimesWhileDamageRecurs) {
  const auto session_id = crypto::random_uuid_v4();
  write_segment(folder(session_id) / "segment-000000.wav");
  for (int damaged = 0; damaged < 8; ++damaged) {
    bed_.stub.script(
        "POST", TRANSCRIBE,
        Reply::json(200, {{"text", "hello world"}, {"language", "en"}}).meanwhile([this] {
          testing::damage_first_page(root_ / "tarnwick.db");
        }));
  }

  // Each start takes it up once more; the one after the last take-up keeps it, the next finds it
  // kept.
  for (int start = 0; start < audio::recorder::MAX_TAKE_UPS + 2; ++start) next_start();

  EXPECT_EQ(uploads(), static_cast<std::size_t>(audio::recorder::MAX_TAKE_UPS));
  const auto kept = rows();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].status, "stopped");
  EXPECT_EQ(kept[0].error, taken_up_too_often_error());
  EXPECT_EQ(kept[0].audio_path, "History/RecordingSessions/" + session_id);
  EXPECT_DOUBLE_EQ(kept[0].duration_secs, 1.0);
  EXPECT_TRUE(fs::exists(folder(session_id) / "segment-000000.wav"));
}

}  // namespace
}  // namespace tarnwick::services::streaming_transcript::take_up
