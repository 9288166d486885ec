/*
 * Tests reading, listing and searching transcripts. Rows are seeded directly through DbFiles and
 * read back through the Database handle that the fixture opens on the same file. The tests cover
 * newest-first paging, search that ignores case in any script and takes LIKE wildcards literally,
 * blank queries falling back to the plain history, and missing or malformed rows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "storage/db.h"
#include "support/db_files.h"

namespace tarnwick::storage::db {
namespace {

using testing::DbFiles;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// Reduces records to their final texts in order, so ordering and membership can be matched with
// gmock.
std::vector<std::string> texts(const std::vector<models::TranscriptRecord>& records) {
  std::vector<std::string> out;
  for (const auto& record : records) out.push_back(record.final_text);
  return out;
}

// database_ is declared after files_, so files_ exists before its open() runs in the member
// initialiser. Swapping the two fields would call open() on an unconstructed object.
class DbTranscripts : public ::testing::Test {
 protected:
  DbFiles files_;
  std::shared_ptr<Database> database_ = files_.open();
};

// Ordering is by timestamp descending, then by id descending. With limit 2 and offset 1, the first
// row is skipped and the next two are returned.
TEST_F(DbTranscripts, HistoryIsNewestFirstWithTheHigherIdFirstOnEqualTimestamps) {
  files_.insert_transcript("old", 100);
  files_.insert_transcript("tie low id", 300);
  files_.insert_transcript("tie high id", 300);
  files_.insert_transcript("middle", 200);

  EXPECT_THAT(texts(database_->get_transcript_history(10, 0).value()),
              ElementsAre("tie high id", "tie low id", "middle", "old"));
  EXPECT_THAT(texts(database_->get_transcript_history(2, 1).value()),
              ElementsAre("tie low id", "middle"));
  EXPECT_EQ(database_->get_last_transcript().value()->final_text, "tie high id");
  EXPECT_EQ(database_->count_transcripts().value(), 4);
}

// "50%", "a_b" and "\" match only text that literally contains those characters, so "500 units"
// and "axb" stay out. The query is trimmed, and a space inside it must match a space ("o w" finds
// "Hello World", "helloworld" finds nothing). Count and search must agree for each query.
TEST_F(DbTranscripts, SearchIgnoresCaseInEveryScriptAndTakesWildcardsLiterally) {
  for (const char* text :
       {"οδος", "500 units", "50% off", "axb", "a_b", "back\\slash", "Hello World", "école"}) {
    files_.insert_transcript(text);
  }
  struct Case {
    const char* query;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"ΟΔΟΣ", {"οδος"}},       {"ÉCOLE", {"école"}},    {"50%", {"50% off"}},
      {"a_b", {"a_b"}},         {"\\", {"back\\slash"}}, {"  hello  ", {"Hello World"}},
      {"o w", {"Hello World"}}, {"helloworld", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_THAT(texts(database_->search_transcripts(c.query, 50, 0).value()),
                UnorderedElementsAreArray(c.found));
    EXPECT_EQ(database_->count_transcript_matches(c.query).value(),
              static_cast<int64_t>(c.found.size()));
  }
}

TEST_F(DbTranscripts, BlankQueryIsThePlainHistory) {
  files_.insert_transcript("one", 1);
  files_.insert_transcript("two", 2);
  files_.insert_transcript("three", 3);

  for (const char* query : {"", "   ", "\u3000\t"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(database_->search_transcripts(query, 2, 1).value(),
              database_->get_transcript_history(2, 1).value());
    EXPECT_EQ(database_->count_transcript_matches(query).value(), 3);
  }
  EXPECT_EQ(Database::like_pattern(" 5%_\\ "), "%5\\%\\_\\\\%");
}

// The Database methods report a missing id as an empty optional, but the connection-level getter
// treats a missing row as a Sqlite-kind error.
TEST_F(DbTranscripts, MissingTranscriptIsNoneButAnErrorWhereARowIsRequired) {
  EXPECT_EQ(database_->get_transcript(999).value(), std::nullopt);
  EXPECT_EQ(database_->get_last_transcript().value(), std::nullopt);

  auto connection = files_.connect_keyed();
  auto required = Database::get_transcript_from_connection(connection.get(), 999);
  ASSERT_FALSE(required.has_value());
  EXPECT_EQ(required.error().kind(), DbError::Kind::Sqlite);
}

// audio_saved 2 reads as true, so any nonzero value counts. The second row shows
// insert_transcript's defaults: raw text equal to final, duration 1.5, status complete. A
// word_count of 'many' cannot be read as an integer, so the whole history call fails rather than
// skipping that row.
TEST_F(DbTranscripts, RecordReadsEveryColumnAndOneBadRowFailsTheWholeList) {
  files_.execute(
      "INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, language, "
      "word_count, audio_path, "
      "audio_saved, status, error, session_id) VALUES ('raw', 'Final.', 50, 3, 'de', 1, "
      "'History/x', 2, 'failed', 'boom', 'session-1')");
  auto record = database_->get_last_transcript().value().value();
  EXPECT_EQ(
      models::to_json(record).dump(),
      R"({"id":1,"rawText":"raw","finalText":"Final.","timestamp":50,"durationSecs":3.0,"language":"de",)"
      R"("wordCount":1,"audioPath":"History/x","audioSaved":true,"status":"failed","error":"boom",)"
      R"("sessionId":"session-1"})");

  const auto plain_id = files_.insert_transcript("plain", 60);
  EXPECT_EQ(
      models::to_json(database_->get_transcript(plain_id).value().value()).dump(),
      R"({"id":2,"rawText":"plain","finalText":"plain","timestamp":60,"durationSecs":1.5,"language":null,)"
      R"("wordCount":1,"audioPath":null,"audioSaved":false,"status":"complete","error":null,)"
      R"("sessionId":null})");

  files_.execute(
      "INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, word_count) "
      "VALUES ('r', 'f', 10, 1.0, 'many')");
  auto listed = database_->get_transcript_history(10, 0);
  ASSERT_FALSE(listed.has_value());
  EXPECT_TRUE(listed.error().display().starts_with("database error: ")) << listed.error().display();
}

}  // namespace
}  // namespace tarnwick::storage::db
