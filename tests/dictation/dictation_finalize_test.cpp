// Assembly of a streaming transcript's final text from its sections and its finalisation:
// stored text and status, audio retention, and the broadcasts.

#include <array>
#include <filesystem>

#include "dictation/dictation_service_fixture.h"
#include "services/streaming_transcript/finalize.h"
#include "storage/recordings.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick::dictation {
namespace {

namespace fs = std::filesystem;
using dictation::state::DictationEvent;
using dictation::state::DictationPhase;
using nlohmann::json;
using testing::Reply;

// Every dictation here runs under this one session, so folder() is the same directory for all of
// them; loops that call finished() more than once remove it at the end of each pass.
constexpr const char* SESSION = "5b0e8d52-3c1f-4e7a-9a51-0d6c2f3e8b17";
// The path the stub answers for cleanup requests, and the one whose requests the tests count.
constexpr const char* CLEANUP = "/v1/cleanup";

class DictationFinalizeTest : public DictationServiceTest {
 protected:
  // A dictation whose parts are all done, as its session leaves it: its recording folder
  // holds a segment file and the transcript is "cleaning" (or "no_speech").
  storage::models::TranscriptRecord finished(std::initializer_list<const char*> parts) {
    const int64_t id = streaming_with_parts(parts, SESSION);
    // 160 zero samples at 16000 Hz mono make 10 ms of silence, enough for a segment file to exist.
    const std::array<int16_t, 160> silence{};
    fs::create_directories(folder());
    testing::write_pcm16_wav(folder() / "segment-000000.wav", silence, 1, 16000);
    // value() throws if the transcript cannot be finished, which fails the test during setup.
    return database_->finish_streaming_transcript(id).value();
  }
  fs::path folder() { return storage::recordings::recording_session_dir(data_root(), SESSION); }
  // What the last step of a session reads of it: the default settings and the data root.
  services::streaming_transcript::UploadSession upload_session() {
    services::streaming_transcript::UploadSession session;
    // Every other field keeps its default.
    session.data_root = data_root();
    return session;
  }

  // Moves the app's dictation to Transcribing, as a stop does.
  void stop_dictating() {
    // Each transition must be accepted, so Start, Started and Stop must walk the session from its
    // starting phase into Transcribing.
    auto session = bed_.test.state().dictation.lock().value();
    for (auto event : {DictationEvent::Start, DictationEvent::Started, DictationEvent::Stop})
      ASSERT_NE(session->transition(event), dictation::state::TransitionOutcome::Invalid);
  }
  std::string part_column(int64_t id, int sequence, std::string_view column) {
    // Returns the text of one column of one part row, picked by transcript id and sequence.
    return query_text("SELECT " + std::string(column) +
                      " FROM transcript_parts WHERE transcript_id = " + std::to_string(id) +
                      " AND sequence = " + std::to_string(sequence));
  }
};

TEST_F(DictationFinalizeTest, SectionsAreJoinedReusingTheCleanedAndSkippingTheSilent) {
  const auto record =
      finished({"complete:one", "complete:two", "skipped", "skipped", "complete:three"});
  // Marks cleanup pair 1 as already cleaned to "One, two.", so assembly reuses that text and sends
  // only the rest.
  ASSERT_TRUE(database_->claim_cleanup_pair(record.id, 1).value());
  ASSERT_TRUE(database_->complete_cleanup_pair(record.id, 1, "One, two.", std::nullopt));
  // Spaces around the reply are trimmed before joining: "One, two." + " " + "Three." gives the
  // expected text.
  bed_.stub.script("POST", CLEANUP, Reply::json(200, {{"text", "  Three.  "}}));

  EXPECT_EQ(service().assemble_streaming_cleanup(record.id).value(), "One, two. Three.");

  const auto requests = bed_.stub.requests("POST", CLEANUP);
  ASSERT_EQ(requests.size(), 1u);
  // Only the last section's raw text is sent; the two skipped parts add no words.
  EXPECT_EQ(requests[0].json["rawText"], "three");
  // Skipped sequence 3 is marked complete with empty cleaned text; sequence 4 stores the trimmed
  // reply.
  for (const auto& [sequence, cleaned] : {std::pair{3, ""}, std::pair{4, "Three."}}) {
    SCOPED_TRACE(sequence);
    EXPECT_EQ(part_column(record.id, sequence, "cleanup_status"), "complete");
    EXPECT_EQ(part_column(record.id, sequence, "cleaned_text"), cleaned);
  }
}

TEST_F(DictationFinalizeTest, SectionThatFailsKeepsItsRawTextAndIsStoredAsFailed) {
  const auto record = finished({"complete:one", "complete:two", "complete:three"});
  // A reply of only blanks counts as empty text, so the sections fall back to their raw words.
  bed_.stub.script("POST", CLEANUP, Reply::json(200, {{"text", " \t "}}));

  EXPECT_EQ(service().assemble_streaming_cleanup(record.id).value(), "one two three");

  EXPECT_EQ(part_column(record.id, 1, "cleanup_status"), "failed");
  EXPECT_EQ(part_column(record.id, 1, "cleanup_error"), "Cleanup returned empty text");
  EXPECT_EQ(part_column(record.id, 2, "cleanup_status"), "complete");
  EXPECT_EQ(bed_.test.logs()
                .matching("final cleanup section 1 failed (Cleanup returned empty text); "
                          "keeping its raw text")
                .size(),
            1u);
}

TEST_F(DictationFinalizeTest, ServiceOfAnEarlierAccountKeepsEverySectionRaw) {
  const auto record = finished({"complete:one", "complete:two", "complete:three"});
  // The service is taken while the first account is signed in; after signing in as another one, no
  // cleanup is requested and the parts are stamped with the EXPIRED error.
  const auto dictation = service();
  bed_.sign_in("bob@example.com");

  EXPECT_EQ(dictation.assemble_streaming_cleanup(record.id).value(), "one two three");

  EXPECT_EQ(bed_.stub.requests("POST", CLEANUP).size(), 0u);
  for (int sequence : {1, 2}) EXPECT_EQ(part_column(record.id, sequence, "cleanup_error"), EXPIRED);
}

TEST_F(DictationFinalizeTest, FinalisationStoresTheTextAndAnnouncesIt) {
  const auto record = finished({"complete:hello", "complete:world"});
  // Puts the app's dictation in Transcribing, so finalisation has a session to move to Cleaning.
  stop_dictating();

  const auto finalized = service().finalize_streaming_transcript(record).value();

  EXPECT_EQ(finalized.final_text, "hello world");
  EXPECT_EQ(finalized.status, "complete");
  // "hello world" holds two words.
  EXPECT_EQ(finalized.word_count, 2);
  // The returned record matches the stored row field for field.
  EXPECT_EQ(finalized, this->record(record.id));
  EXPECT_EQ(bed_.test.state().dictation.lock().value()->phase(), DictationPhase::Cleaning);
  const auto states = bed_.test.pages().events_named("dictation:state");
  ASSERT_EQ(states.size(), 1u);
  // Exactly one state change is broadcast, and its message is null.
  EXPECT_EQ(states[0].payload, json({{"state", "cleaning"}, {"message", nullptr}}));
  EXPECT_EQ(bed_.test.pages().events_named("transcript:updated").size(), 1u);
}

TEST_F(DictationFinalizeTest, FinalisationWithoutADictationStillCompletes) {
  const auto record = finished({"complete:hello"});

  // With no dictation in Transcribing nothing changes phase, but the transcript update is still
  // broadcast.
  EXPECT_EQ(service().finalize_streaming_transcript(record).value().status, "complete");

  EXPECT_TRUE(bed_.test.pages().events_named("dictation:state").empty());
  EXPECT_EQ(bed_.test.pages().events_named("transcript:updated").size(), 1u);
}

TEST_F(DictationFinalizeTest, RecordNotBeingCleanedComesBackUnchanged) {
  // A transcript of only skipped parts finishes as no_speech and one with a failed part as
  // needs_attention; neither is cleaning, so finalisation leaves both alone.
  const auto no_speech = finished({"skipped"});
  const auto needs_attention =
      database_->finish_streaming_transcript(streaming_with_parts({"failed"})).value();
  stop_dictating();

  for (const auto& record : {no_speech, needs_attention}) {
    SCOPED_TRACE(record.status);
    EXPECT_EQ(service().finalize_streaming_transcript(record).value(), record);
    EXPECT_EQ(this->record(record.id), record);
  }
  EXPECT_EQ(no_speech.status, "no_speech");
  EXPECT_EQ(needs_attention.status, "needs_attention");
  // Neither record causes a broadcast or a cleanup request.
  EXPECT_TRUE(bed_.test.pages().events().empty());
  EXPECT_TRUE(bed_.stub.requests().empty());
}

// The step a retried recording ends with; a live session's transcript is finished by its stop.
TEST_F(DictationFinalizeTest, TheLastStepOfASessionFinalisesOnlyACleaningTranscript) {
  const auto cleaning = finished({"complete:hello"});
  const auto needs_attention =
      database_->finish_streaming_transcript(streaming_with_parts({"failed"})).value();
  // Unlike finalize_streaming_transcript, this step broadcasts transcript:updated even for the
  // needs_attention record, which it returns unchanged.
  const struct {
    storage::models::TranscriptRecord finished;
    const char* status;
    const char* final_text;
  } cases[] = {{cleaning, "complete", "hello"}, {needs_attention, "needs_attention", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Cleared per case, so each event check sees only that case's broadcasts.
    bed_.test.pages().clear();

    const auto result = services::streaming_transcript::finalize_finished_transcript(
        bed_.app(), database_, upload_session(), c.finished);

    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->final_text, c.final_text);
    EXPECT_EQ(*result, this->record(c.finished.id));
    EXPECT_FALSE(bed_.test.pages().events_named("transcript:updated").empty());
  }
}

// Audio skipped as silence is only in the recording: it is kept with the transcript.
TEST_F(DictationFinalizeTest, RecordingIsKeptWhenAskedOrWhenSomeAudioWasSkipped) {
  const struct {
    bool keep_audio_recordings;
    bool silent_part;
    bool kept;
  } cases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
  for (const auto& c : cases) {
    // The trace shows both flags as digits, for example 01 for a silent part without the setting.
    SCOPED_TRACE(::testing::Message() << c.keep_audio_recordings << c.silent_part);
    const auto record =
        c.silent_part ? finished({"complete:hello", "skipped"}) : finished({"complete:hello"});
    SettingsSnapshot settings;
    settings.keep_audio_recordings = c.keep_audio_recordings;

    const auto finalized = service(settings).finalize_streaming_transcript(record).value();

    EXPECT_EQ(finalized.status, "complete");
    EXPECT_EQ(fs::exists(folder()), c.kept);
    EXPECT_EQ(finalized.audio_saved, c.kept);
    // A kept recording is named by its path relative to the data root.
    const auto kept_path = std::string("History/RecordingSessions/") + SESSION;
    EXPECT_EQ(finalized.audio_path, c.kept ? std::optional(kept_path) : std::nullopt);
    // Clears the shared session folder, so the next case starts without it.
    fs::remove_all(folder());
  }
}

// A segment file the transcript never got holds audio its text lacks: the dictation is not filed
// as complete without it (nor counted), and the recording stays, named on the row, for a retry.
TEST_F(DictationFinalizeTest, ASegmentFileTheTranscriptNeverGotHoldsItForTheUser) {
  for (const char* file :
       {"segment-000001.wav.failed", "segment-000001.wav.failed-2", "segment-000001.wav.partial"}) {
    SCOPED_TRACE(file);
    const auto record = finished({"complete:hello"});
    testing::write_file(folder() / file, "RIFF");

    const auto held = service().finalize_streaming_transcript(record).value();

    EXPECT_EQ(held.status, "needs_attention");
    // The error is the shared message, a space, the file name and ": not transcribed".
    EXPECT_EQ(held.error, std::string(storage::recordings::UNTRANSCRIBED_AUDIO_MESSAGE) + " " +
                              file + ": not transcribed");
    EXPECT_TRUE(fs::exists(folder() / file));
    EXPECT_EQ(held.audio_path, std::string("History/RecordingSessions/") + SESSION);
    // stats_applied stays 0, so the held dictation is not counted.
    EXPECT_EQ(
        query_int("SELECT stats_applied FROM transcripts WHERE id = " + std::to_string(record.id)),
        0);
    EXPECT_EQ(held, this->record(record.id));
    fs::remove_all(folder());
  }
}

TEST_F(DictationFinalizeTest, TranscriptWithoutARecordingSessionFails) {
  const auto record = finished({"complete:hello"});
  // Clears the session id of every stored transcript, so the row names no recording session.
  files_.execute("UPDATE transcripts SET session_id = NULL");

  const auto finalized = service().finalize_streaming_transcript(record);

  ASSERT_FALSE(finalized);
  EXPECT_EQ(finalized.error().display(), "recording session is unavailable");
  // The failure leaves the row in cleaning.
  EXPECT_EQ(this->record(record.id).status, "cleaning");
  // The last step of a session fails with the same message, as a plain string error.
  EXPECT_EQ(services::streaming_transcript::finalize_finished_transcript(bed_.app(), database_,
                                                                         upload_session(), record),
            services::streaming_transcript::StreamingResult(
                std::unexpected(std::string("recording session is unavailable"))));
}

}  // namespace
}  // namespace tarnwick::dictation
