#include "storage/words.h"

#include <gtest/gtest.h>

#include "storage/vocabulary.h"
#include "support/temp_dir.h"

namespace tarnwick::storage::words {
namespace {

using testing::read_file;
using testing::write_file;

class WordsTest : public ::testing::Test {
 protected:
  std::filesystem::path root() { return dir_ / "accounts" / "abc"; }
  testing::TempDir dir_;
};

TEST_F(WordsTest, MissingFilesGiveTheDefaultDocumentAndCreateNothing) {
  EXPECT_EQ(load_account_words(root()), WordsDoc{});
  EXPECT_FALSE(std::filesystem::exists(root()));
}

TEST_F(WordsTest, LegacyVocabularyStandsInUntilTheWordsFileExists) {
  ASSERT_TRUE(vocabulary::save_account_vocabulary(root(), {"a", "a", " b "}));
  const auto doc = load_account_words(root());
  EXPECT_EQ(doc.vocabulary, (std::vector<std::string>{"a", "a", " b "}));
  EXPECT_TRUE(doc.dirty);
  EXPECT_EQ(read_file(root() / vocabulary::FILE_NAME), "[\n  \"a\",\n  \"a\",\n  \" b \"\n]");
}

TEST_F(WordsTest, ContentThatBreaksTheRulesReadsAsDefaults) {
  ASSERT_TRUE(vocabulary::save_account_vocabulary(root(), {"legacy"}));
  const char* broken[] = {
      "",
      R"({"cue":null})",
      R"({"vocabulary":["a"],"vocabulary":["b"]})",
      R"({"snippets":[{"id":"1","trigger":"t","expansion":"e"}]})",
      R"({"syncedAt":1.5})",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    write_file(root() / FILE_NAME, text);
    EXPECT_EQ(load_account_words(root()), WordsDoc{});
  }
}

TEST_F(WordsTest, SavedDocumentReadsBackEqual) {
  const WordsDoc doc{.vocabulary = {"TarnWick"},
                     .snippets = {{"id-1", "Sign-off", "signature", "Best, Ada"}},
                     .cue = "insert",
                     .synced_at = -5,
                     .dirty = true};
  ASSERT_TRUE(save_account_words(root(), doc));
  EXPECT_EQ(load_account_words(root()), doc);
  EXPECT_EQ(read_file(root() / FILE_NAME), to_json(doc).dump(2));
  EXPECT_EQ(to_json(doc).begin().key(), "vocabulary");
}

}  // namespace
}  // namespace tarnwick::storage::words
