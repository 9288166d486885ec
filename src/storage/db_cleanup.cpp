// Clean-up of streaming transcripts in pieces: pairs of done parts are claimed, cleaned
// elsewhere and their cleaned text stored; the sections list the transcript for the final text.

#include <algorithm>
#include <span>
#include <string>

#include "base/try.h"
#include "storage/db.h"
#include "storage/db_parts_in_text.h"
#include "storage/db_statements.h"
#include "text/join.h"
#include "text/unicode.h"

namespace tarnwick::storage::db {

namespace {

using models::TranscriptCleanupSection;
using models::TranscriptPart;
using statements::execute;

// Fetches both parts of a pair in sequence order; the claim passes the pair as sequence - 1 and
// sequence, so a missing part leaves a single row.
constexpr std::string_view SELECT_PAIR =
    "SELECT sequence, status, raw_text, duration_secs, language FROM transcript_parts "
    "WHERE transcript_id = ?1 AND sequence BETWEEN ?2 AND ?3 ORDER BY sequence";
// The claim lives only on the pair's later part. A pair already processing or complete is not
// taken again, while a failed or pending one can be.
constexpr std::string_view CLAIM_PAIR =
    "UPDATE transcript_parts SET cleanup_status = 'processing', cleanup_error = NULL "
    "WHERE transcript_id = ?1 AND sequence = ?2 "
    "AND cleanup_status NOT IN ('processing', 'complete')";
// A result is stored only while its pair is still claimed: completing or skipping either part
// again resets the pair to pending, and a result made from the earlier texts must not land on it.
constexpr std::string_view CLAIM_SECTION =
    "UPDATE transcript_parts SET cleanup_status = 'processing', cleanup_error = NULL "
    "WHERE transcript_id = ?1 AND sequence = ?2 AND cleanup_status <> 'complete'";
// COALESCE keeps a language the transcript already has. The EXISTS test applies the language only
// while the pair is still claimed, and a null ?2 leaves the column unchanged.
constexpr std::string_view FILL_LANGUAGE_OF_CLAIMED =
    "UPDATE transcripts SET language = COALESCE(language, ?2) WHERE id = ?1 "
    "AND EXISTS (SELECT 1 FROM transcript_parts WHERE transcript_id = ?1 AND sequence = ?3 "
    "AND cleanup_status = 'processing')";
// Matches only a part still 'processing', so a result for a pair reset to pending after its claim
// changes no row.
constexpr std::string_view COMPLETE_CLAIMED =
    "UPDATE transcript_parts SET cleaned_text = ?3, cleanup_status = 'complete', "
    "cleanup_error = NULL WHERE transcript_id = ?1 AND sequence = ?2 "
    "AND cleanup_status = 'processing'";
// Fails only a claimed pair; a pair since reset or completed keeps its state.
constexpr std::string_view FAIL_CLAIMED =
    "UPDATE transcript_parts SET cleanup_status = 'failed', cleanup_error = ?3 "
    "WHERE transcript_id = ?1 AND sequence = ?2 AND cleanup_status = 'processing'";
// The sequence order is needed both for taking the leading done parts and for pairing neighbours.
constexpr std::string_view SELECT_PARTS_FOR_SECTIONS =
    "SELECT sequence, status, raw_text, duration_secs, language, cleanup_status, cleaned_text "
    "FROM transcript_parts WHERE transcript_id = ?1 ORDER BY sequence";
constexpr std::string_view SELECT_PARTS =
    "SELECT sequence, audio_path, duration_secs, status, checksum, error FROM transcript_parts "
    "WHERE transcript_id = ?1 ORDER BY sequence";

// One row of SELECT_PAIR, holding only what section_of needs.
struct PairPart {
  int32_t sequence = 0;
  std::string status;
  std::string raw_text;
  double duration_secs = 0;
  std::optional<std::string> language;
};

// The column indexes must follow SELECT_PAIR's column order.
sqlite::Result<PairPart> read_pair_part(const sqlite::Statement& row) {
  PairPart part;
  part.sequence = TRY(row.int32_at(0));
  part.status = TRY(row.text_at(1));
  part.raw_text = TRY(row.text_at(2));
  part.duration_secs = TRY(row.double_at(3));
  part.language = TRY(row.optional_text_at(4));
  return part;
}

// One row of SELECT_PARTS_FOR_SECTIONS, which adds the clean-up columns to the pair fields.
struct SectionPart {
  int32_t sequence = 0;
  std::string status;
  std::string raw_text;
  double duration_secs = 0;
  std::optional<std::string> language;
  std::string cleanup_status;
  std::string cleaned_text;
};

sqlite::Result<SectionPart> read_section_part(const sqlite::Statement& row) {
  SectionPart part;
  part.sequence = TRY(row.int32_at(0));
  part.status = TRY(row.text_at(1));
  part.raw_text = TRY(row.text_at(2));
  part.duration_secs = TRY(row.double_at(3));
  part.language = TRY(row.optional_text_at(4));
  part.cleanup_status = TRY(row.text_at(5));
  part.cleaned_text = TRY(row.text_at(6));
  return part;
}

// SELECT_PARTS puts status at index 3, after duration, unlike the other two queries.
sqlite::Result<TranscriptPart> read_part(const sqlite::Statement& row) {
  TranscriptPart part;
  part.sequence = TRY(row.int32_at(0));
  part.audio_path = TRY(row.text_at(1));
  part.duration_secs = TRY(row.double_at(2));
  part.status = TRY(row.text_at(3));
  part.checksum = TRY(row.text_at(4));
  part.error = TRY(row.optional_text_at(5));
  return part;
}

// One section from consecutive parts; the clean-up state is the last part's.
template <typename Part>
TranscriptCleanupSection section_of(std::span<const Part> group) {
  // The group must not be empty, because back() is read. Both callers pass one or two parts.
  TranscriptCleanupSection section;
  text::TextJoiner joined;
  for (const auto& part : group) {
    joined.append(part.raw_text);
    // The first part that has a language sets the section's language; later ones are ignored.
    if (!section.language) section.language = part.language;
    section.duration_secs += part.duration_secs;
  }
  section.raw_text = std::move(joined).text();
  // The last part's sequence names the section, and this is the same odd sequence the pair is
  // claimed under.
  section.sequence = group.back().sequence;
  return section;
}

}  // namespace

DbResult<std::optional<TranscriptCleanupSection>> Database::claim_cleanup_pair(
    int64_t transcript_id, int32_t sequence) {
  // Only odd sequences of 1 or more name a pair. For example, 3 names parts 2 and 3, while 2 or 0
  // returns an empty result without touching the database.
  if (sequence < 1 || sequence % 2 == 0) return std::optional<TranscriptCleanupSection>();
  return with_connection(
      [&](sqlite3* connection) -> DbResult<std::optional<TranscriptCleanupSection>> {
        const auto parts = TRY(statements::query_all<PairPart>(
            connection, SELECT_PAIR, read_pair_part, transcript_id, sequence - 1, sequence));
        // Both rows must exist with the exact sequences and both must be done. Otherwise nothing
        // is claimed and the result is empty.
        const bool both_done = parts.size() == 2 && parts[0].sequence == sequence - 1 &&
                               parts[1].sequence == sequence &&
                               parts_in_text::is_done(parts[0].status) &&
                               parts_in_text::is_done(parts[1].status);
        if (!both_done) return std::nullopt;
        // A count of 0 means the later part is already processing or complete, so the pair is not
        // handed out twice.
        const int64_t claimed =
            TRY(statements::execute_counting(connection, CLAIM_PAIR, transcript_id, sequence));
        if (claimed == 0) return std::nullopt;
        // The joined raw texts of the two parts go out to be cleaned. The result comes back
        // through complete_cleanup_pair or fail_cleanup_pair.
        return section_of(std::span<const PairPart>(parts));
      });
}

DbResult<void> Database::complete_cleanup_pair(int64_t transcript_id, int32_t sequence,
                                               std::string_view cleaned_text,
                                               const std::optional<std::string>& language) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    // This must run before COMPLETE_CLAIMED. Once the part is 'complete', the EXISTS test fails
    // and the language would never be filled.
    TRY_VOID(execute(connection, FILL_LANGUAGE_OF_CLAIMED, transcript_id, language, sequence));
    // If the claim was reset in the meantime, no row changes and the result is dropped without an
    // error.
    TRY_VOID(execute(connection, COMPLETE_CLAIMED, transcript_id, sequence, cleaned_text));
    return {};
  });
}

DbResult<void> Database::fail_cleanup_pair(int64_t transcript_id, int32_t sequence,
                                           std::string_view error) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    // An error for a pair no longer claimed changes nothing.
    TRY_VOID(execute(connection, FAIL_CLAIMED, transcript_id, sequence, error));
    return {};
  });
}

DbResult<void> Database::claim_cleanup_section(int64_t transcript_id, int32_t sequence) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    // Marks the part processing even if it is already processing or failed; only a complete part
    // is left as it is.
    TRY_VOID(execute(connection, CLAIM_SECTION, transcript_id, sequence));
    return {};
  });
}

DbResult<std::vector<TranscriptCleanupSection>> Database::streaming_cleanup_sections(
    int64_t transcript_id) {
  return with_connection([&](sqlite3* connection) {
    // The work is in the _from_connection form so that code already holding a connection can call
    // it.
    return streaming_cleanup_sections_from_connection(connection, transcript_id);
  });
}

DbResult<std::vector<TranscriptCleanupSection>>
Database::streaming_cleanup_sections_from_connection(sqlite3* connection, int64_t transcript_id) {
  const auto parts = TRY(statements::query_all<SectionPart>(connection, SELECT_PARTS_FOR_SECTIONS,
                                                            read_section_part, transcript_id));
  // Only the first leading_done parts make up the text; parts after them are left out.
  const auto in_text = std::span<const SectionPart>(parts).first(
      parts_in_text::leading_done(std::span<const SectionPart>(parts)));

  // Neighbours of one pair make a section; a part whose partner is not in the text (a gap, or
  // the last part) is one alone.
  std::vector<TranscriptCleanupSection> sections;
  for (std::size_t start = 0; start < in_text.size();) {
    // Two neighbours pair only when pair_row gives them the same value. Otherwise the current part
    // stands alone.
    const bool paired =
        start + 1 < in_text.size() && parts_in_text::pair_row(in_text[start].sequence) ==
                                          parts_in_text::pair_row(in_text[start + 1].sequence);
    const auto group = in_text.subspan(start, paired ? 2 : 1);
    auto section = section_of(group);
    // Cleaned text is set only when the group's last part, which holds the claim, is complete.
    // Otherwise it is left as section_of made it.
    if (const auto& last = group.back(); last.cleanup_status == "complete") {
      section.cleaned_text = std::string(text::unicode::trim(last.cleaned_text));
    }
    sections.push_back(std::move(section));
    // Moves past one or two parts, so each part in the text lands in exactly one section.
    start += group.size();
  }
  return sections;
}

DbResult<std::vector<TranscriptPart>> Database::list_transcript_parts(int64_t transcript_id) {
  return with_connection([&](sqlite3* connection) -> DbResult<std::vector<TranscriptPart>> {
    // Returns every part of the transcript in sequence order, whatever its status.
    return TRY(
        statements::query_all<TranscriptPart>(connection, SELECT_PARTS, read_part, transcript_id));
  });
}

}  // namespace tarnwick::storage::db
