/*
 * Checks the life of a streaming transcript in the history database: creating it, adding and
 * completing its numbered parts, rebuilding text from them, finishing, finalising, stopping,
 * marking interruptions and cancelling. Rows and parts come from the fixture, where a part is
 * given as a status, a status and text, or a status, text and language joined by colons, and a
 * null entry leaves its sequence number unused. The status a step sets depends on the status the
 * row already has. The tests check that recording and stopped rows stay uncounted, that finalising
 * counts once, and read results back both through the handle and through raw SQL.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "storage/db.h"
#include "support/history_fixture.h"

namespace tarnwick::storage::db {
namespace {

using ::testing::ElementsAre;
using testing::HistoryTest;

using DbLifecycle = HistoryTest;

TEST_F(DbLifecycle, NewStreamingTranscriptIsRecordingAndUncounted) {
  // A new row starts as recording, stamped with the fixture's clock, with stats_applied 0.
  const auto created = database_->create_streaming_transcript("abc").value();
  EXPECT_EQ(created, record(created.id));
  EXPECT_EQ(created.status, "recording");
  EXPECT_EQ(created.timestamp, START);
  EXPECT_EQ(database_->streaming_session_id(created.id).value(), "abc");
  EXPECT_EQ(query_int("SELECT stats_applied FROM transcripts"), 0);
}

TEST_F(DbLifecycle, TextShowsOnlyTheDoneRunFromTheFirstPart) {
  // Text is built only from the run of finished parts that starts at part 0; the transcribing part
  // 1 ends that run, so "again" is not shown yet.
  const int64_t id = streaming_with_parts({"complete:Hello", "transcribing", "complete:again"});
  EXPECT_EQ(record(id).raw_text, "Hello");
  EXPECT_EQ(record(id).final_text, "Hello");
  EXPECT_EQ(record(id).word_count, 1);

  // Completing part 1 extends the run through part 2; the spaces around " there " are trimmed and
  // parts are joined by single spaces, giving three words.
  const auto completed = database_->complete_transcript_part(id, 1, " there ", std::nullopt);
  EXPECT_EQ(completed.value().final_text, "Hello there again");
  EXPECT_EQ(completed.value().word_count, 3);
}

TEST_F(DbLifecycle, ReassemblyAndOutcomeOfFinishing) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> parts;
    const char* text;
    const char* status;
  };
  // A skipped part adds no text but does not end the run, and an unused sequence number is passed
  // over; with every part done and some text, the row moves to cleaning. No parts or an unfinished
  // part means needs_attention, and parts that are all done but blank after trimming mean
  // no_speech.
  const Case cases[] = {
      {"skipped part adds nothing but keeps the run",
       {"complete:One", "skipped", "complete:two"},
       "One two",
       "cleaning"},
      {"a sequence gap leaves a gap in the text, not an end",
       {"complete:zero", nullptr, "complete:two", nullptr, nullptr, "complete:five"},
       "zero two five",
       "cleaning"},
      {"no parts", {}, "", "needs_attention"},
      {"a part not done", {"complete:a", "failed"}, "a", "needs_attention"},
      {"every part silent", {"skipped", "skipped"}, "", "no_speech"},
      {"blank texts", {"complete:  ", "skipped"}, "", "no_speech"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t id = streaming_with_parts(c.parts);
    const auto finished = database_->finish_streaming_transcript(id).value();
    EXPECT_EQ(finished.final_text, c.text);
    EXPECT_EQ(finished.status, c.status);
  }
}

TEST_F(DbLifecycle, FinishingKeepsTheErrorOnlyWhenItNeedsAttention) {
  const int64_t stuck = streaming_with_parts({"failed"});
  // A failed part leaves the row needing attention, with an upload error.
  EXPECT_EQ(database_->finish_streaming_transcript(stuck).value().error, "upload failed");

  const int64_t done = streaming_with_parts({"complete:hi"});
  ASSERT_TRUE(database_->update_transcript_error(done, "old").has_value());
  // A successful finish clears the earlier error.
  EXPECT_EQ(database_->finish_streaming_transcript(done).value().error, std::nullopt);
}

TEST_F(DbLifecycle, LanguageComesFromTheFirstPartThatHasOneAndIsNeverReplaced) {
  // Part 0 has no language; part 1's "en" is taken and part 2's "de" does not replace it.
  const int64_t id = streaming_with_parts({"complete:a", "complete:b:en", "complete:c:de"});
  EXPECT_EQ(record(id).language, "en");
}

// The pair row holds the pair's clean-up state, and the part's own row that of the part when it
// is a section alone (beside a gap, or last): neither may keep a clean-up of the earlier text.
TEST_F(DbLifecycle, CompletingEitherPartOfAPairResetsThePairRowAndItsOwn) {
  const int64_t id = streaming_with_parts({});
  // Six parts, sequences 0 to 5, making pairs (0,1), (2,3) and (4,5).
  for (int32_t sequence = 0; sequence < 6; ++sequence) add_part(id, sequence);
  for (const auto& [sequence, reset] :
       {std::pair<int32_t, const char*>{4, "4,5"}, std::pair<int32_t, const char*>{5, "5"}}) {
    SCOPED_TRACE(sequence);
    // Each iteration first marks every part cleaned with an error, so both cases start from the
    // same state.
    files_.execute(
        "UPDATE transcript_parts SET cleanup_status = 'complete', cleaned_text = 'x', "
        "cleanup_error = 'e'");
    // Row 5 holds the clean-up state of the pair 4 and 5, so it is reset whichever of the two is
    // completed; completing 4 also resets row 4, while completing 5 resets only row 5.
    ASSERT_TRUE(database_->complete_transcript_part(id, sequence, "t", std::nullopt).has_value());
    EXPECT_EQ(query_text("SELECT cleanup_status || '/' || cleaned_text || '/' || "
                         "COALESCE(cleanup_error, '') FROM transcript_parts WHERE sequence = 5"),
              "pending//");
    EXPECT_EQ(query_text("SELECT group_concat(sequence) FROM (SELECT sequence FROM "
                         "transcript_parts WHERE cleanup_status = 'pending' ORDER BY sequence)"),
              reset);
  }
}

TEST_F(DbLifecycle, AddingAPartAgainReplacesOnlyItsFileFacts) {
  const int64_t id = streaming_with_parts({});
  add_part(id, 0, 120);
  ASSERT_TRUE(database_->complete_transcript_part(id, 0, "kept", std::nullopt).has_value());
  add_part(id, 1, 30);
  // Re-adding part 0 replaces its 120 seconds with 118.5; with part 1's 30 seconds the row totals
  // 148.5, while the part keeps its completed status and text.
  add_part(id, 0, 118.5);
  EXPECT_DOUBLE_EQ(record(id).duration_secs, 148.5);
  EXPECT_EQ(query_text("SELECT status || ':' || raw_text FROM transcript_parts WHERE sequence = 0"),
            "complete:kept");
}

TEST_F(DbLifecycle, PartOfAMissingTranscriptIsRefused) {
  // No transcript 42 exists, so the engine refuses the part and nothing is written.
  const auto added = database_->add_transcript_part(42, 0, "a.wav", 1, "ab", "detected");
  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(added.error().kind(), DbError::Kind::Sqlite);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM transcript_parts"), 0);
}

TEST_F(DbLifecycle, FinalisingTwiceStoresAndCountsOnce) {
  const int64_t id = streaming_with_parts({"complete:raw words:en"});
  const auto first = database_->finalize_streaming_transcript_text(
      id, "Final words here", Translated::Yes, std::nullopt, std::nullopt);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->status, "complete");
  EXPECT_EQ(first->word_count, 3);

  // A second finalise with other text and no translation returns the first result unchanged and
  // counts nothing more.
  const auto second = database_->finalize_streaming_transcript_text(
      id, "Something else", Translated::No, std::nullopt, std::nullopt);
  EXPECT_EQ(second.value(), first.value());
  EXPECT_EQ(query_int("SELECT dictation_count FROM monthly_stats"), 1);
  EXPECT_EQ(query_int("SELECT translations_used FROM monthly_stats"), 1);
  EXPECT_EQ(query_int("SELECT dictations FROM daily_stats"), 1);
}

TEST_F(DbLifecycle, MonthLanguageCountsHoldOneGermanAndOneEnglishDictation) {
  dictation("de");
  dictation("en");
  // Language counts are stored as a JSON object keyed by language.
  EXPECT_EQ(query_text("SELECT language_counts FROM monthly_stats"), R"({"de":1,"en":1})");
}

TEST_F(DbLifecycle, FinalisingAMissingTranscriptWritesNothing) {
  const auto finalized = database_->finalize_streaming_transcript_text(7, "text", Translated::No,
                                                                       std::nullopt, std::nullopt);
  ASSERT_FALSE(finalized.has_value());
  EXPECT_EQ(finalized.error().display(), "database error: Query returned no rows");
  // No statistics row is created when the finalise finds no transcript.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM monthly_stats"), 0);
}

TEST_F(DbLifecycle, StoppingKeepsAnInactivityStopAndUsesCleanedSections) {
  const int64_t id =
      streaming_with_parts({"complete:one", "complete:two", "complete:three", "transcribing"});
  // Pair 1 covers parts 0 and 1, and its cleaned text stands in for their raw text.
  ASSERT_TRUE(database_->claim_cleanup_pair(id, 1).value().has_value());
  ASSERT_TRUE(database_->complete_cleanup_pair(id, 1, " One, two. ", std::nullopt).has_value());
  // The inactivity stop is saved before the stop call, which then keeps that status and its error.
  ASSERT_TRUE(database_->save_inactive_stopped_recording(id, 40, "History/x").has_value());

  const auto stopped = database_->stop_streaming_transcript(id).value();
  EXPECT_EQ(stopped.status, "stopped_inactive");
  EXPECT_EQ(stopped.error, INACTIVITY_STOP_ERROR);
  // The trimmed cleaned pair plus part 2's raw text: three words.
  EXPECT_EQ(stopped.final_text, "One, two. three");
  EXPECT_EQ(stopped.word_count, 3);
  // The part still transcribing at the stop is set to recorded.
  EXPECT_EQ(query_text("SELECT status FROM transcript_parts WHERE sequence = 3"), "recorded");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM monthly_stats"), 0);
}

TEST_F(DbLifecycle, StoppingKeepsTheTextAfterAGap) {
  const int64_t id =
      streaming_with_parts({"complete:one", nullptr, "complete:three", "complete:four"});
  // The unused sequence 1 is passed over, and the parts after it are kept.
  EXPECT_EQ(database_->stop_streaming_transcript(id).value().final_text, "one three four");
}

TEST_F(DbLifecycle, StoppingDropsASectionCleanedToNothing) {
  const int64_t id = streaming_with_parts({"complete:um", "complete:uh", "complete:hello"});
  ASSERT_TRUE(database_->update_transcript_error(id, "boom").has_value());
  ASSERT_TRUE(database_->claim_cleanup_pair(id, 1).value().has_value());
  // Pair 1 cleaned to nothing drops "um uh", leaving only part 2.
  ASSERT_TRUE(database_->complete_cleanup_pair(id, 1, "", std::nullopt).has_value());

  const auto stopped = database_->stop_streaming_transcript(id).value();
  EXPECT_EQ(stopped.final_text, "hello");
  EXPECT_EQ(stopped.status, "stopped");
  // Stopping clears the error set above.
  EXPECT_EQ(stopped.error, std::nullopt);
}

TEST_F(DbLifecycle, StatusMovesSpareCompleteTranscripts) {
  const int64_t complete = dictation("en");
  const int64_t inactive = streaming_with_parts({});
  ASSERT_TRUE(database_->save_inactive_stopped_recording(inactive, 1, "a").has_value());

  // Marking a row as stopping leaves a complete row and an inactivity stop as they are; marking
  // processing and failing a part also leave the complete row unchanged.
  for (const int64_t id : {complete, inactive}) {
    ASSERT_TRUE(database_->mark_streaming_transcript_stopping(id).has_value());
  }
  ASSERT_TRUE(database_->mark_streaming_transcript_processing(complete).has_value());
  ASSERT_TRUE(database_->fail_transcript_part(complete, 0, "late").has_value());
  EXPECT_EQ(record(complete).status, "complete");
  EXPECT_EQ(record(complete).error, std::nullopt);
  EXPECT_EQ(record(inactive).status, "stopped_inactive");

  // A fresh recording marked stopping becomes the only stopped row.
  ASSERT_TRUE(database_->mark_streaming_transcript_stopping(streaming_with_parts({})).has_value());
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM transcripts WHERE status = 'stopped'"), 1);
}

TEST_F(DbLifecycle, InterruptedTranscriptsNeedAttentionAndAreListedOldestFirst) {
  const int64_t complete = dictation("en");
  const int64_t no_speech = streaming_with_parts({"skipped"});
  ASSERT_TRUE(database_->finish_streaming_transcript(no_speech).has_value());
  const int64_t stopped = streaming_with_parts({});
  ASSERT_TRUE(database_->mark_streaming_transcript_stopping(stopped).has_value());
  set_now(START + 100);
  const int64_t transcribing = streaming_with_parts({"complete:a", "transcribing"});
  ASSERT_TRUE(database_->mark_streaming_transcript_processing(transcribing).has_value());
  // The clock is moved so that timestamps run out of id order: transcribing at +100, recording at
  // +50, cleaning at +75.
  set_now(START + 50);
  const int64_t recording = streaming_with_parts({"transcribing"});
  // Its final step was cut off.
  set_now(START + 75);
  const int64_t cleaning = streaming_with_parts({"complete:a"});
  ASSERT_EQ(database_->finish_streaming_transcript(cleaning).value().status, "cleaning");

  // Recording and cleaning rows become needs_attention, while complete, no-speech and stopped rows
  // keep their status.
  ASSERT_TRUE(database_->mark_streaming_transcripts_interrupted().has_value());
  EXPECT_EQ(record(cleaning).status, "needs_attention");
  EXPECT_EQ(record(cleaning).error, INTERRUPTED_ERROR);
  EXPECT_EQ(record(recording).status, "needs_attention");
  EXPECT_EQ(record(recording).error, INTERRUPTED_ERROR);
  EXPECT_EQ(record(complete).status, "complete");
  EXPECT_EQ(record(no_speech).status, "no_speech");
  EXPECT_EQ(record(stopped).status, "stopped");
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM transcript_parts WHERE status = 'transcribing'"), 0);
  // The two transcribing parts, one in the transcribing row and one in the recording row, are now
  // failed.
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM transcript_parts WHERE status = 'failed'"), 2);
  // Unfinished rows are listed by timestamp, +50, +75, +100, not by id, and the stopped row is not
  // among them.
  EXPECT_THAT(database_->unfinished_streaming_transcript_ids().value(),
              ElementsAre(recording, cleaning, transcribing));
}

TEST_F(DbLifecycle, SessionAudioAndSkippedParts) {
  const int64_t plain = files_.insert_transcript("typed");
  // A row without a session and an id with no row both give no session, not an error.
  EXPECT_EQ(database_->streaming_session_id(plain).value(), std::nullopt);
  EXPECT_EQ(database_->streaming_session_id(999).value(), std::nullopt);

  const int64_t id = streaming_with_parts({"complete:a"});
  EXPECT_FALSE(database_->streaming_transcript_has_skipped_audio(id).value());
  // Part 1 is made skipped.
  set_part(id, 1, "skipped");
  EXPECT_TRUE(database_->streaming_transcript_has_skipped_audio(id).value());
  // A missing row reads as having no skipped audio.
  EXPECT_FALSE(database_->streaming_transcript_has_skipped_audio(999).value());

  ASSERT_TRUE(database_->set_streaming_transcript_audio(id, "History/s").has_value());
  EXPECT_EQ(record(id).audio_path, "History/s");
  EXPECT_TRUE(record(id).audio_saved);
  // Clearing the audio path marks the audio as not saved.
  ASSERT_TRUE(database_->set_streaming_transcript_audio(id, std::nullopt).has_value());
  EXPECT_FALSE(record(id).audio_saved);
}

TEST_F(DbLifecycle, CancellingKeepsACountedRowButNotItsParts) {
  const int64_t counted = dictation("en");
  const int64_t uncounted = streaming_with_parts({"complete:a"});
  for (const int64_t id : {counted, uncounted}) {
    // Cancelling keeps a counted row but removes an uncounted one outright; the parts of both are
    // removed.
    ASSERT_TRUE(database_->delete_streaming_transcript(id).has_value());
  }
  EXPECT_TRUE(database_->get_transcript(counted).value().has_value());
  EXPECT_FALSE(database_->get_transcript(uncounted).value().has_value());
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM transcript_parts"), 0);
}

TEST_F(DbLifecycle, PoisonedHandleRunsNothing) {
  database_->poison_for_testing();
  // Once poisoned, the call fails with Poisoned and writes no row.
  EXPECT_EQ(database_->create_streaming_transcript("x").error().kind(), DbError::Kind::Poisoned);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM transcripts"), 0);
}

}  // namespace
}  // namespace tarnwick::storage::db
