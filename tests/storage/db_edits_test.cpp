/*
 * Checks how the history database handles changes to transcripts it already holds: text edits,
 * edits and removals checked against a row's identity, saving and cleaning up stopped recordings,
 * completing failed rows, deleting rows, and the queue of session deletions. Each test builds rows
 * through the shared history fixture, acts through the Database handle, then reads transcripts,
 * daily_stats and monthly_stats back with raw SQL. Statistics move only for rows already counted,
 * and by the difference an edit makes; uncounted rows change only their own text. A failed write
 * must leave text and statistics as they were, and leave the handle usable.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "storage/db.h"
#include "support/history_fixture.h"

namespace tarnwick::storage::db {
namespace {

using ::testing::ElementsAre;
using testing::HistoryTest;

using DbEdits = HistoryTest;

// Ten words, so a later edit down to four takes the counted words from 10 to 4, a change of minus
// six.
constexpr const char* TEN_WORDS = "one two three four five six seven eight nine ten";

TEST_F(DbEdits, EditingACountedTextMovesItsDayAndMonthWordsOnly) {
  // One counted word over 60 seconds, which monthly_stats shows as 1.0 minutes.
  const int64_t id = dictation("en", 1, 60);
  // Going from one word to ten adds the difference of nine, so the month reads 10.
  ASSERT_TRUE(database_->update_transcript_text(id, TEN_WORDS).has_value());
  EXPECT_EQ(query_int("SELECT words_dictated FROM monthly_stats"), 10);

  const auto edited = database_->update_transcript_text(id, "one two three four").value();
  EXPECT_EQ(edited.final_text, "one two three four");
  EXPECT_EQ(edited.word_count, 4);
  // The month and the dictation's day both drop by six to 4, while the dictation count and the
  // minutes stay put, since an edit is not a new dictation.
  EXPECT_EQ(query_int("SELECT words_dictated FROM monthly_stats WHERE month = '2023-11'"), 4);
  EXPECT_EQ(query_int("SELECT words FROM daily_stats WHERE day = '2023-11-14'"), 4);
  EXPECT_EQ(query_int("SELECT dictation_count FROM monthly_stats"), 1);
  EXPECT_DOUBLE_EQ(query_real("SELECT minutes_recorded FROM monthly_stats"), 1.0);
}

TEST_F(DbEdits, CorrectionsStopAtZero) {
  const int64_t id = dictation("en", 10);
  // Forces the month below what the row counts: the edit from ten words to four subtracts six from
  // 3, and the total is held at 0 instead of reaching minus three.
  files_.execute("UPDATE monthly_stats SET words_dictated = 3");
  ASSERT_TRUE(database_->update_transcript_text(id, "one two three four").has_value());
  EXPECT_EQ(query_int("SELECT words_dictated FROM monthly_stats"), 0);
}

TEST_F(DbEdits, FixesFollowTheEditedText) {
  // Raw text of four words, one of them a filler.
  const int64_t id = streaming_with_parts({"complete:um so we go"});
  ASSERT_TRUE(database_
                  ->finalize_streaming_transcript_text(id, "so we go", Translated::No, std::nullopt,
                                                       std::nullopt)
                  .has_value());
  // The finalised text has one word fewer than the four raw words, giving one fix.
  EXPECT_EQ(query_int("SELECT fixes_made FROM monthly_stats"), 1);
  ASSERT_TRUE(database_->update_transcript_text(id, "we").has_value());
  // The expected 3 matches the four raw words less the one left after the edit, in month and day
  // alike, while the single filler removed stays at 1.
  EXPECT_EQ(query_text("SELECT fixes_made || '/' || fillers_removed FROM monthly_stats"), "3/1");
  EXPECT_EQ(query_text("SELECT fixes || '/' || fillers FROM daily_stats"), "3/1");
}

TEST_F(DbEdits, EditingAnUncountedTranscriptChangesOnlyItsText) {
  dictation("en", 5);
  const int64_t stopped = streaming_with_parts({"complete:a b c"});
  // A stopped recording is saved without being counted, so the month holds only the earlier
  // dictation's five words.
  ASSERT_TRUE(database_->save_stopped_recording(stopped, 10, "History/s").has_value());
  EXPECT_EQ(database_->update_transcript_text(stopped, "a").value().word_count, 1);
  // The row drops to one word, yet the month stays at 5.
  EXPECT_EQ(query_int("SELECT words_dictated FROM monthly_stats"), 5);
}

TEST_F(DbEdits, EditingAMissingTranscriptFails) {
  // No row was ever given id 77, so the edit returns an error instead of an empty result.
  const auto edited = database_->update_transcript_text(77, "text");
  ASSERT_FALSE(edited.has_value());
  EXPECT_EQ(edited.error().display(), "database error: Query returned no rows");
}

// Ids start again in a fresh history: an edit meant for one dictation's row lands only on that
// dictation's row, never on another that has its id.
TEST_F(DbEdits, AnIdentifiedChangeLandsOnlyOnThatDictationsRow) {
  // Finalised just below, so this row is counted with its three words.
  const int64_t id = streaming_with_parts({"complete:um so we go"}, "session-a");
  ASSERT_TRUE(database_
                  ->finalize_streaming_transcript_text(id, "so we go", Translated::No, std::nullopt,
                                                       std::nullopt)
                  .has_value());
  const int64_t plain = dictation("en", 2);
  // With no session id, only an identity that also has no session matches this row; its two words
  // bring the month to 5.
  files_.execute("UPDATE transcripts SET session_id = NULL WHERE id = " + std::to_string(plain));

  // Each identity misses every row: the right id with another session or with none, the plain
  // row's id with a session, and an id no row has.
  for (const auto& other :
       {models::TranscriptIdentity{id, "session-b"}, models::TranscriptIdentity{id, std::nullopt},
        models::TranscriptIdentity{plain, "session-a"},
        models::TranscriptIdentity{77, "session-a"}}) {
    SCOPED_TRACE(other.id);
    EXPECT_EQ(database_->find_transcript(other).value(), std::nullopt);
    EXPECT_EQ(database_->update_identified_transcript_text(other, "taken over").value(),
              std::nullopt);
    // Succeeds even though no row matches, so the error checks after the loop are what show
    // nothing was written.
    EXPECT_TRUE(database_->update_transcript_error(other, "taken over").has_value());
    EXPECT_EQ(database_->save_stopped_cleanup(other, "taken over").value(), std::nullopt);
    EXPECT_FALSE(
        database_->complete_failed_transcript(other, "a", "taken over", "en", Translated::No));
    // Deletion tells an id no row has apart from one whose row belongs to another dictation, and
    // removes neither.
    EXPECT_EQ(database_->delete_transcript(other).value().match,
              other.id == 77 ? Database::RowMatch::Missing : Database::RowMatch::Another);
  }
  EXPECT_EQ(record(id).final_text, "so we go");
  EXPECT_EQ(record(id).error, std::nullopt);
  EXPECT_EQ(record(plain).final_text, "w w");
  EXPECT_EQ(record(plain).error, std::nullopt);
  // Still three plus two: no mismatched call moved the statistics.
  EXPECT_EQ(query_int("SELECT words_dictated FROM monthly_stats"), 5);

  EXPECT_EQ(database_->find_transcript({id, "session-a"}).value(), record(id));
  EXPECT_EQ(database_->find_transcript({plain, std::nullopt}).value(), record(plain));
  // With the matching identity the edit applies and returns the new row; three words down to two
  // takes the month from 5 to 4.
  const auto edited = database_->update_identified_transcript_text({id, "session-a"}, "we go");
  EXPECT_EQ(edited.value(), record(id));
  EXPECT_EQ(record(id).final_text, "we go");
  EXPECT_EQ(query_int("SELECT words_dictated FROM monthly_stats"), 4);
  ASSERT_TRUE(database_->update_transcript_error({plain, std::nullopt}, "mine").has_value());
  EXPECT_EQ(record(plain).error, "mine");
}

TEST_F(DbEdits, AFailedCorrectionRollsBackTheText) {
  const int64_t id = dictation("en", 3);
  // Without the daily table the statistics step of the edit fails.
  files_.execute("DROP TABLE daily_stats");
  ASSERT_FALSE(database_->update_transcript_text(id, "one").has_value());
  // The text is back as before along with the month, so the text change is undone together with
  // the statistics.
  EXPECT_EQ(record(id).final_text, "w w w");
  EXPECT_EQ(query_int("SELECT words_dictated FROM monthly_stats"), 3);
  // The handle is usable afterwards: no transaction was left open.
  EXPECT_TRUE(database_->update_transcript_error(id, "e").has_value());
}

TEST_F(DbEdits, StoppedRecordingsAreKeptUnlessCounted) {
  const int64_t complete = dictation("en");
  // A counted row is returned unchanged and keeps its complete status.
  EXPECT_EQ(database_->save_stopped_recording(complete, 99, "History/x").value(), record(complete));
  EXPECT_EQ(record(complete).status, "complete");

  const int64_t id = streaming_with_parts({});
  // An error set beforehand, so the save can be seen to clear it.
  ASSERT_TRUE(database_->update_transcript_error(id, "old").has_value());
  const auto stopped = database_->save_stopped_recording(id, 42.5, "History/s").value();
  EXPECT_EQ(stopped.status, "stopped");
  EXPECT_DOUBLE_EQ(stopped.duration_secs, 42.5);
  EXPECT_EQ(stopped.audio_path, "History/s");
  EXPECT_TRUE(stopped.audio_saved);
  EXPECT_EQ(stopped.error, std::nullopt);

  // No row has id 999, so the save fails.
  EXPECT_FALSE(database_->save_stopped_recording(999, 1, "x").has_value());
}

TEST_F(DbEdits, CleaningAStoppedRecordingKeepsItUncounted) {
  const int64_t inactive = streaming_with_parts({});
  ASSERT_TRUE(database_->save_inactive_stopped_recording(inactive, 600, "History/i").has_value());
  // An inactivity stop records the fixed inactivity error on the row.
  EXPECT_EQ(record(inactive).error, INACTIVITY_STOP_ERROR);
  const int64_t stopped = streaming_with_parts({});
  ASSERT_TRUE(database_->save_stopped_recording(stopped, 5, "History/s").has_value());
  const int64_t complete = dictation("en");

  const auto clean = [&](int64_t id, std::string_view text) {
    // Unwraps both the result and the optional row, so every id passed here must name an existing
    // row.
    return database_->save_stopped_cleanup(record(id).identity(), text).value().value();
  };
  const auto cleaned = clean(inactive, "Clean text.");
  EXPECT_EQ(cleaned.status, "stopped_inactive_cleaned");
  EXPECT_EQ(cleaned.error, std::nullopt);
  // "Clean text." counts as two words.
  EXPECT_EQ(cleaned.word_count, 2);
  EXPECT_EQ(clean(stopped, "x").status, "stopped_cleaned");
  // A complete row keeps its text: the clean-up applies to stopped rows only.
  EXPECT_EQ(clean(complete, "changed").final_text, "w");
  // Only the complete dictation is counted; neither clean-up adds one.
  EXPECT_EQ(query_int("SELECT dictation_count FROM monthly_stats"), 1);
}

TEST_F(DbEdits, AFailedTranscriptIsCompletedAndCountedOnce) {
  const int64_t id = files_.insert_transcript("");
  // The update has no WHERE because this is the only row: it becomes failed, with an error and 30
  // seconds of audio.
  files_.execute("UPDATE transcripts SET status = 'failed', error = 'x', duration_secs = 30");
  const auto completed = database_
                             ->complete_failed_transcript(record(id).identity(), "raw um text",
                                                          "Raw text.", "en", Translated::Yes)
                             .value();
  EXPECT_EQ(completed, record(id));
  EXPECT_EQ(completed.status, "complete");
  EXPECT_EQ(completed.word_count, 2);
  EXPECT_EQ(completed.language, "en");
  // One dictation, one translation, 30 seconds shown as 0.5 minutes, and the one filler in the raw
  // text.
  EXPECT_EQ(query_text("SELECT dictation_count || '/' || translations_used || '/' || "
                       "minutes_recorded || '/' || fillers_removed FROM monthly_stats"),
            "1/1/0.5/1");

  // The row is no longer failed, so a second completion finds no row and counts nothing more.
  const auto again =
      database_->complete_failed_transcript(record(id).identity(), "a", "b", "en", Translated::No);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().display(), "database error: Query returned no rows");
  EXPECT_EQ(query_int("SELECT dictation_count FROM monthly_stats"), 1);
}

// What the caller removes lies under the history's own folder, whichever account is signed in.
TEST_F(DbEdits, DeletingGivesWhatTheCallerMustCleanUpAndKeepsTheStatistics) {
  // An id no row has is reported as missing instead of failing.
  EXPECT_EQ(database_->delete_transcript({5, std::nullopt}).value().match,
            Database::RowMatch::Missing);

  const int64_t id = dictation("en");
  ASSERT_TRUE(
      database_->set_streaming_transcript_audio(id, "History/RecordingSessions/s").has_value());
  // The identity carries the session id "s", and the match comes back as the same row, so the row
  // is deleted.
  const auto deletion = database_->delete_transcript({id, "s"}).value();
  EXPECT_EQ(deletion.match, Database::RowMatch::Same);
  // The result carries the audio path, the session id and the folder holding the history file,
  // giving the caller what it needs to remove the audio afterwards.
  EXPECT_EQ(deletion.deleted,
            (Database::DeletedTranscript{.audio_path = "History/RecordingSessions/s",
                                         .session_id = "s",
                                         .data_root = files_.path().parent_path()}));
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM transcripts"), 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM transcript_parts"), 0);
  // The row and its parts are gone, but the dictation stays counted.
  EXPECT_EQ(query_int("SELECT dictation_count FROM monthly_stats"), 1);
}

TEST_F(DbEdits, QueuedDeletionsKeepOneRowPerSessionOldestFirst) {
  ASSERT_TRUE(database_->queue_transcription_deletion("a", "a@x").has_value());
  set_now(START + 10);
  ASSERT_TRUE(database_->queue_transcription_deletion("b", std::nullopt).has_value());
  set_now(START + 20);
  // Queuing a session again replaces its row with the newer account and the later time, so "a" now
  // sorts after "b".
  ASSERT_TRUE(database_->queue_transcription_deletion("a", "new@x").has_value());

  using Pending = Database::PendingDeletion;
  EXPECT_THAT(database_->pending_transcription_deletions().value(),
              ElementsAre(Pending{"b", std::nullopt}, Pending{"a", "new@x"}));
  ASSERT_TRUE(database_->complete_transcription_deletion("b").has_value());
  // Completing a session that was never queued succeeds and changes nothing.
  ASSERT_TRUE(database_->complete_transcription_deletion("never queued").has_value());
  EXPECT_THAT(database_->pending_transcription_deletions().value(),
              ElementsAre(Pending{"a", "new@x"}));
}

}  // namespace
}  // namespace tarnwick::storage::db
