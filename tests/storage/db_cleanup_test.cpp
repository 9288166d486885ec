/*
 * Tests how the database hands out, finishes and reads back the clean-up of streamed transcript
 * parts. streaming_with_parts builds one transcript from strings: the status comes first, then an
 * optional raw text and language after colons, and nullptr leaves a sequence with no part row. A
 * pair is named by its odd, later part. It is claimed before it is completed or failed, and that
 * result is kept only while both parts still hold the texts the claim read.
 * streaming_cleanup_sections then gives the pairs, and any single leftover parts, in sequence
 * order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "storage/db.h"
#include "support/history_fixture.h"

namespace tarnwick::storage::db {
namespace {

using models::TranscriptCleanupSection;
using ::testing::ElementsAre;
using testing::HistoryTest;

using DbCleanup = HistoryTest;

// Reduces sections to their sequence numbers so a whole list can be matched with ElementsAre.
std::vector<int32_t> sequences(const std::vector<TranscriptCleanupSection>& sections) {
  std::vector<int32_t> out;
  for (const auto& section : sections) out.push_back(section.sequence);
  return out;
}

// Only an odd, positive sequence names a pair, so 0, 2 and -1 give an empty result. They do so
// even on a poisoned handle, so this check comes before any database access.
TEST_F(DbCleanup, OnlyOddPositiveSequencesNameAPairAndNeedNoLock) {
  const int64_t id = streaming_with_parts({"complete:a", "complete:b", "complete:c"});
  database_->poison_for_testing();
  for (const int32_t sequence : {0, 2, -1}) {
    SCOPED_TRACE(sequence);
    EXPECT_EQ(database_->claim_cleanup_pair(id, sequence).value(), std::nullopt);
  }
}

TEST_F(DbCleanup, APairIsClaimedOnceBothPartsAreDoneAndAgainAfterAFailure) {
  // The partner is still transcribing, so the pair cannot be claimed yet.
  const int64_t id = streaming_with_parts({"complete:Hello:en", "transcribing"});
  EXPECT_EQ(database_->claim_cleanup_pair(id, 1).value(), std::nullopt);

  set_part(id, 1, "complete: world :de");
  // The claim joins both raw texts with one space, trimming the partner's padding, and takes the
  // first part's language. It sums the two 10-second durations to 20.
  const auto claimed = database_->claim_cleanup_pair(id, 1).value();
  EXPECT_EQ(claimed, (TranscriptCleanupSection{.raw_text = "Hello world",
                                               .cleaned_text = std::nullopt,
                                               .language = "en",
                                               .duration_secs = 20,
                                               .sequence = 1}));
  // The claim is recorded on the odd part's row, which is why the immediate second claim below
  // gets nothing.
  EXPECT_EQ(query_text("SELECT cleanup_status FROM transcript_parts WHERE sequence = 1"),
            "processing");
  EXPECT_EQ(database_->claim_cleanup_pair(id, 1).value(), std::nullopt);

  // A failure stores its message and frees the pair. The next claim succeeds and clears the error
  // to NULL, which query_text shows as <null>.
  ASSERT_TRUE(database_->fail_cleanup_pair(id, 1, "service down").has_value());
  EXPECT_EQ(query_text("SELECT cleanup_error FROM transcript_parts WHERE sequence = 1"),
            "service down");
  EXPECT_TRUE(database_->claim_cleanup_pair(id, 1).value().has_value());
  EXPECT_EQ(query_text("SELECT cleanup_error FROM transcript_parts WHERE sequence = 1"), "<null>");
}

TEST_F(DbCleanup, ASilentPartnerAddsNoText) {
  // A skipped partner adds nothing, not even a joining space.
  const int64_t id = streaming_with_parts({"complete:Hello", "skipped"});
  EXPECT_EQ(database_->claim_cleanup_pair(id, 1).value()->raw_text, "Hello");
}

// The completion's language goes to the transcript only when it has none. The bare transcript
// takes fr, while the one whose first part said en keeps en.
TEST_F(DbCleanup, CompletedPairFillsAMissingLanguageOnly) {
  const int64_t bare = streaming_with_parts({"complete:a", "complete:b"});
  const int64_t english = streaming_with_parts({"complete:a:en", "complete:b"});
  for (const int64_t id : {bare, english}) {
    ASSERT_TRUE(database_->claim_cleanup_pair(id, 1).value().has_value());
    ASSERT_TRUE(database_->complete_cleanup_pair(id, 1, "A b.", "fr").has_value());
  }
  EXPECT_EQ(record(bare).language, "fr");
  EXPECT_EQ(record(english).language, "en");
}

// A result that arrives after one of its parts was transcribed again was made from the earlier
// texts: storing it would mark the reset pair clean with stale text.
TEST_F(DbCleanup, ResultsForAPairThatWasResetMeanwhileAreDropped) {
  const int64_t id = streaming_with_parts({"complete:a", "complete:b"});
  ASSERT_TRUE(database_->claim_cleanup_pair(id, 1).value().has_value());
  // Transcribing part 0 again after the claim resets the pair, so the completion and failure below
  // must both be ignored while still returning success.
  set_part(id, 0, "complete:a again");

  ASSERT_TRUE(database_->complete_cleanup_pair(id, 1, "stale", "fr").has_value());
  ASSERT_TRUE(database_->fail_cleanup_pair(id, 1, "stale failure").has_value());
  // The row is back at pending, with nothing stored as cleaned text or error.
  EXPECT_EQ(query_text("SELECT cleanup_status || '/' || cleaned_text || '/' || "
                       "COALESCE(cleanup_error, '') FROM transcript_parts WHERE sequence = 1"),
            "pending//");
  EXPECT_EQ(record(id).language, std::nullopt);
  EXPECT_EQ(database_->streaming_cleanup_sections(id).value().at(0).cleaned_text, std::nullopt);
}

// Five parts form pair 1 (parts 0 and 1), pair 3 (parts 2 and 3) and a last single section at part
// 4. Pair 3 has no language on part 2, so it takes de from part 3. Cleaned texts come back
// trimmed.
TEST_F(DbCleanup, SectionsArePairsThenALastSinglePartWithTrimmedCleanedTexts) {
  const int64_t id = streaming_with_parts(
      {"complete:a:en", "complete:b", "complete:c", "complete:d:de", "complete:e"});
  for (const int32_t pair : {1, 3}) {
    ASSERT_TRUE(database_->claim_cleanup_pair(id, pair).value().has_value());
  }
  ASSERT_TRUE(database_->complete_cleanup_pair(id, 1, "  A b.  ", std::nullopt).has_value());
  ASSERT_TRUE(database_->complete_cleanup_pair(id, 3, "C d.", std::nullopt).has_value());

  const auto sections = database_->streaming_cleanup_sections(id).value();
  EXPECT_THAT(sequences(sections), ElementsAre(1, 3, 4));
  EXPECT_EQ(sections[0].cleaned_text, "A b.");
  EXPECT_EQ(sections[1].cleaned_text, "C d.");
  EXPECT_EQ(sections[1].language, "de");
  EXPECT_EQ(sections[1].raw_text, "c d");
  EXPECT_EQ(sections[2].cleaned_text, std::nullopt);
  EXPECT_DOUBLE_EQ(sections[2].duration_secs, 10);
}

// Part 2 failed transcription, so sectioning stops there and part 3 is never reached. The failed
// clean-up of pair 1 leaves it without cleaned text. An unknown id gives an empty list, not an
// error.
TEST_F(DbCleanup, SectionsEndAtTheFirstPartNotDoneAndFailedCleanUpHasNoText) {
  const int64_t id = streaming_with_parts({"complete:a", "complete:b", "failed", "complete:d"});
  ASSERT_TRUE(database_->claim_cleanup_pair(id, 1).value().has_value());
  ASSERT_TRUE(database_->fail_cleanup_pair(id, 1, "no").has_value());

  const auto sections = database_->streaming_cleanup_sections(id).value();
  EXPECT_THAT(sequences(sections), ElementsAre(1));
  EXPECT_EQ(sections[0].cleaned_text, std::nullopt);
  EXPECT_TRUE(database_->streaming_cleanup_sections(999).value().empty());
}

// A sequence without a part (a file no recovery took) leaves a gap: the parts after it are
// sectioned as well, a part whose partner is missing alone, with its clean-up state on its row.
TEST_F(DbCleanup, SectionsSkipAGapAndAPartWithoutItsPartnerIsOneAlone) {
  // Traced: part 0 has no partner at 1, so it stands alone. Parts 2 and 3 make pair 3. Part 5
  // stands alone because 4 is missing. Part 6 is the last section, since 7 failed and ends the
  // list before part 8.
  const int64_t id =
      streaming_with_parts({"complete:a", nullptr, "complete:c", "complete:d", nullptr,
                            "complete:f", "complete:g", "failed", "complete:i"});
  // A single part is claimed as a section at its own sequence and completed under that same
  // sequence.
  ASSERT_TRUE(database_->claim_cleanup_section(id, 0).has_value());
  ASSERT_TRUE(database_->complete_cleanup_pair(id, 0, " A. ", std::nullopt).has_value());

  auto sections = database_->streaming_cleanup_sections(id).value();
  ASSERT_THAT(sequences(sections), ElementsAre(0, 3, 5, 6));
  EXPECT_EQ(sections[0].raw_text, "a");
  EXPECT_EQ(sections[0].cleaned_text, "A.");
  EXPECT_EQ(sections[1].raw_text, "c d");
  EXPECT_EQ(sections[2].raw_text, "f");
  EXPECT_EQ(sections[3].raw_text, "g");

  // Transcribed again, the part's earlier clean-up no longer stands for it.
  set_part(id, 0, "complete:a again");
  sections = database_->streaming_cleanup_sections(id).value();
  EXPECT_EQ(sections[0].raw_text, "a again");
  EXPECT_EQ(sections[0].cleaned_text, std::nullopt);
}

TEST_F(DbCleanup, FinalAssemblyClaimsAnySectionNotYetComplete) {
  const int64_t id = streaming_with_parts({"complete:a", "complete:b", "complete:c"});
  // An interrupted background clean-up left its claim behind.
  ASSERT_TRUE(database_->claim_cleanup_pair(id, 1).value().has_value());
  // claim_cleanup_section takes over the pair left processing by the earlier claim, and also the
  // unpaired part 2.
  for (const int32_t sequence : {1, 2}) {
    ASSERT_TRUE(database_->claim_cleanup_section(id, sequence).has_value());
    ASSERT_TRUE(database_->complete_cleanup_pair(id, sequence, "done", std::nullopt).has_value());
  }
  // Claiming an already completed section again still succeeds, and its cleaned text survives, as
  // the read below shows.
  ASSERT_TRUE(database_->claim_cleanup_section(id, 1).has_value());

  const auto sections = database_->streaming_cleanup_sections(id).value();
  ASSERT_THAT(sequences(sections), ElementsAre(1, 2));
  EXPECT_EQ(sections[0].cleaned_text, "done");
  EXPECT_EQ(sections[1].cleaned_text, "done");
}

// Sequences given as nullptr have no row and are skipped, so six positions list three parts. The
// fixture fills in the path, a 10-second duration, the checksum and the failure message.
TEST_F(DbCleanup, PartsAreListedWithGapsAndEveryStatus) {
  const int64_t id =
      streaming_with_parts({"complete:a", nullptr, "failed", nullptr, nullptr, "transcribing"});
  const auto parts = database_->list_transcript_parts(id).value();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], (models::TranscriptPart{.sequence = 0,
                                              .audio_path = "seg-0.wav",
                                              .duration_secs = 10,
                                              .status = "complete",
                                              .checksum = "ab12",
                                              .error = std::nullopt}));
  EXPECT_EQ(parts[1].status, "failed");
  EXPECT_EQ(parts[1].error, "upload failed");
  EXPECT_EQ(parts[2].sequence, 5);
  EXPECT_EQ(parts[2].status, "transcribing");
}

}  // namespace
}  // namespace tarnwick::storage::db
