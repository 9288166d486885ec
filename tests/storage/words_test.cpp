/*
 * Tests the per-account words store. It loads, saves, conditionally replaces and read-modify-write
 * updates a WordsDoc kept as a JSON file in an account folder, and reads the older vocabulary file
 * only until that file exists. Damaged files read as defaults and are kept aside once with a
 * logged warning. A file that cannot be read at all blocks every write. The tests also pin the
 * revision hash and show that concurrent updates neither tear nor lose terms.
 */
#include "storage/words.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "storage/vocabulary.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/unreadable_file.h"
#include "support/unresolved_data_folder.h"

namespace tarnwick::storage::words {
namespace {

using testing::read_file;
using testing::write_file;

// A document with the default snippets and cue.
WordsDoc doc_of(std::vector<std::string> vocabulary, int64_t synced_at = 0, bool dirty = false) {
  WordsDoc doc;
  doc.vocabulary = std::move(vocabulary);
  doc.synced_at = synced_at;
  doc.dirty = dirty;
  return doc;
}

// Gives each test its own temporary directory; root() is an account folder inside it that does not
// exist until something is saved there.
class WordsTest : public ::testing::Test {
 protected:
  std::filesystem::path root() { return dir_ / "accounts" / "abc"; }
  testing::TempDir dir_;
};

TEST_F(WordsTest, MissingFilesGiveTheDefaultDocumentAndCreateNothing) {
  EXPECT_EQ(load_account_words(root()), WordsDoc{});
  // Loading must not create the account folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(root()));
}

TEST_F(WordsTest, RootThatIsNotAFolderOfItsOwnIsNeverTheWorkingDirectory) {
  testing::UnresolvedDataFolder unresolved;
  // The words the working directory holds must not stand in for an account's.
  write_file(std::filesystem::current_path() / FILE_NAME, to_json(doc_of({"stray"})).dump());
  write_file(std::filesystem::current_path() / vocabulary::FILE_NAME, R"(["stray"])");
  // Every write through an empty or "." root must fail with exactly this message instead of
  // landing in the working directory.
  const std::expected<void, std::string> unavailable =
      std::unexpected(std::string("app data dir unavailable"));
  // Both roots name the working directory when used as given, which is where the stray files were
  // planted.
  for (const std::filesystem::path& root : {std::filesystem::path(), std::filesystem::path(".")}) {
    SCOPED_TRACE(root.string());
    EXPECT_EQ(load_account_words(root), WordsDoc{});
    EXPECT_EQ(save_account_words(root, doc_of({"mine"})), unavailable);
    const auto updated = update_account_words(root, [](WordsDoc&) { return true; });
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "app data dir unavailable");
    EXPECT_EQ(vocabulary::save_account_vocabulary(root, {"mine"}), unavailable);
    EXPECT_FALSE(vocabulary::account_vocabulary_exists(root));
  }
  // The planted file must come through byte for byte, and the working directory must still hold
  // only the two planted entries.
  EXPECT_EQ(read_file(std::filesystem::current_path() / FILE_NAME),
            to_json(doc_of({"stray"})).dump());
  EXPECT_EQ(unresolved.working_dir_entries().size(), 2u);
}

TEST_F(WordsTest, LegacyVocabularyStandsInUntilTheWordsFileExists) {
  ASSERT_TRUE(vocabulary::save_account_vocabulary(root(), {"a", "a", " b "}));
  const auto doc = load_account_words(root());
  // Duplicates and surrounding spaces are kept as stored, not cleaned up, on this read.
  EXPECT_EQ(doc.vocabulary, (std::vector<std::string>{"a", "a", " b "}));
  EXPECT_TRUE(doc.dirty);
  // Reading leaves the legacy file untouched, in its two-space indented form.
  EXPECT_EQ(read_file(root() / vocabulary::FILE_NAME), "[\n  \"a\",\n  \"a\",\n  \" b \"\n]");
}

TEST_F(WordsTest, ContentThatBreaksTheRulesReadsAsDefaults) {
  // A legacy vocabulary is saved first, so each case also shows that a broken words file does not
  // fall back to it.
  ASSERT_TRUE(vocabulary::save_account_vocabulary(root(), {"legacy"}));
  // Rejected in turn: an empty text, a null cue, a duplicated key, a snippet entry with only three
  // keys, and a fractional syncedAt.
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

TEST_F(WordsTest, DamagedFileIsKeptAsideWithAWarningOnceForEachDamage) {
  testing::LogCapture logs;
  // The same damage twice gives one kept copy and one warning; a different damage adds one of
  // each, so two copies and two warnings in all.
  for (const char* text : {R"({"cue":null})", R"({"cue":null})", "{broken"}) {
    SCOPED_TRACE(text);
    write_file(root() / FILE_NAME, text);
    EXPECT_EQ(load_account_words(root()), WordsDoc{});
  }
  // The save writes over the damaged file, and the copies kept aside survive it.
  ASSERT_TRUE(save_account_words(root(), doc_of({"new"})));

  EXPECT_EQ(testing::kept_copies(root() / FILE_NAME),
            (std::vector<std::string>{R"({"cue":null})", "{broken"}));
  EXPECT_EQ(logs.matching("cannot be read").size(), 2u);
}

// The older vocabulary file is read only until the words file exists: words it held that cannot
// be read are reported and kept in view, not silently left behind.
TEST_F(WordsTest, DamagedLegacyVocabularyIsReportedAndKeptOnce) {
  testing::LogCapture logs;
  // The repeated text counts once: three distinct damages give three kept copies and three
  // warnings. An object instead of an array and an unterminated array count as damage too.
  const char* damaged[] = {"[\"a\", 1]", "[\"a\", 1]", "{\"words\": []}", "[\"a\""};
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    write_file(root() / vocabulary::FILE_NAME, text);
    EXPECT_EQ(load_account_words(root()), WordsDoc{});
  }
  EXPECT_EQ(testing::kept_copies(root() / vocabulary::FILE_NAME),
            (std::vector<std::string>{"[\"a\"", "[\"a\", 1]", "{\"words\": []}"}));
  EXPECT_EQ(logs.matching("cannot be read").size(), 3u);
}

TEST_F(WordsTest, SavedDocumentReadsBackEqual) {
  // A negative synced_at and dirty set to true must both survive the round trip.
  const WordsDoc doc{.vocabulary = {"TarnWick"},
                     .snippets = {{"id-1", "Sign-off", "signature", "Best, Ada"}},
                     .cue = "insert",
                     .synced_at = -5,
                     .dirty = true};
  ASSERT_TRUE(save_account_words(root(), doc));
  EXPECT_EQ(load_account_words(root()), doc);
  // The file holds exactly to_json's output indented by two spaces, with vocabulary as the first
  // key.
  EXPECT_EQ(read_file(root() / FILE_NAME), to_json(doc).dump(2));
  EXPECT_EQ(to_json(doc).begin().key(), "vocabulary");
}

TEST_F(WordsTest, ReplacementLandsOnlyOnTheCopyItStartedFrom) {
  const auto loaded = doc_of({"a"}, 0, true);
  const auto synced = doc_of({"a"}, 9);
  ASSERT_TRUE(save_account_words(root(), loaded));
  // The file still equals `loaded`, so the replacement is written.
  EXPECT_EQ(replace_account_words_if_unchanged(root(), loaded, synced), Replacement::Written);
  EXPECT_EQ(load_account_words(root()), synced);

  const auto newer = doc_of({"a", "b"}, 0, true);
  ASSERT_TRUE(save_account_words(root(), newer));
  // The file now holds `newer`, which differs from `loaded`, so the same call leaves it in place.
  EXPECT_EQ(replace_account_words_if_unchanged(root(), loaded, synced), Replacement::LeftAlone);
  EXPECT_EQ(load_account_words(root()), newer);
}

// A words file left owned by someone else, or one the disk cannot give back, may hold every word
// and snippet of the account: no write may go over it, and no stand-in may pass for it.
TEST_F(WordsTest, AFileThatCannotBeReadIsNeverReplaced) {
  ASSERT_TRUE(vocabulary::save_account_vocabulary(root(), {"legacy"}));
  const WordsDoc mine{.vocabulary = {"Kubernetes"},
                      .snippets = {{"id-1", "Sign-off", "signature", "Best, Ada"}},
                      .synced_at = 7};
  ASSERT_TRUE(save_account_words(root(), mine));
  const auto bytes = read_file(root() / FILE_NAME);
  const auto path = (root() / FILE_NAME).string();
  {
    // The checks after this scope read the file again, so it is readable once the guard is gone.
    testing::UnreadableFile unreadable(root() / FILE_NAME);
    const auto read = read_account_words(root());
    ASSERT_FALSE(read);
    // The error names the file's path so the user can find it.
    EXPECT_NE(read.error().find(path), std::string::npos) << read.error();

    bool edited = false;
    const auto updated = update_account_words(root(), [&](WordsDoc& doc) {
      doc.vocabulary.push_back("new");
      edited = true;
      return true;
    });
    ASSERT_FALSE(updated);
    EXPECT_NE(updated.error().find(path), std::string::npos) << updated.error();
    // The edit callback must not even run while the current contents are unknown.
    EXPECT_FALSE(edited);
    EXPECT_FALSE(replace_account_words_if_unchanged(root(), WordsDoc{}, doc_of({"pulled"})));
    // The readers that only use the words go on without them, and write nothing.
    EXPECT_EQ(load_account_words(root()).vocabulary, (std::vector<std::string>{"legacy"}));
  }
  // The bytes are untouched, nothing was moved aside as damaged, and the original document reads
  // back once access returns.
  EXPECT_EQ(read_file(root() / FILE_NAME), bytes);
  EXPECT_TRUE(testing::kept_copies(root() / FILE_NAME).empty());
  EXPECT_EQ(load_account_words(root()), mine);
}

TEST_F(WordsTest, RevisionFollowsWhatTheUserEditsAndNothingElse) {
  const WordsDoc doc{.vocabulary = {"a"}, .snippets = {{"1", "n", "t", "e"}}, .cue = "go"};
  const auto revision = revision_of(doc);
  // The revision is 16 characters and depends only on vocabulary, snippets and cue; synced_at and
  // dirty leave it unchanged, while an added word, a renamed snippet or a new cue each change it.
  EXPECT_EQ(revision.size(), 16u);
  EXPECT_EQ(revision_of(WordsDoc(doc)), revision);
  auto synced = doc;
  synced.synced_at = 12;
  synced.dirty = true;
  EXPECT_EQ(revision_of(synced), revision);

  auto more = doc;
  more.vocabulary.push_back("b");
  auto renamed = doc;
  renamed.snippets[0].name = "m";
  auto cued = doc;
  cued.cue = "went";
  for (const auto& changed : {more, renamed, cued}) EXPECT_NE(revision_of(changed), revision);
}

TEST_F(WordsTest, UpdateThatDeclinesWritesNothing) {
  // When the callback returns false, nothing is written, not even the account folder, yet the
  // update succeeds with the document as read.
  const auto doc = update_account_words(root(), [](WordsDoc&) { return false; });
  ASSERT_TRUE(doc);
  EXPECT_EQ(*doc, WordsDoc{});
  EXPECT_FALSE(std::filesystem::exists(root()));
}

// Readers never see a half-written file (which would read as the defaults), and no save that
// reads, edits and writes loses another's term.
TEST_F(WordsTest, ConcurrentSavesAndReadsNeitherTearNorLoseAnything) {
  // Four writers each add 50 distinct terms while four readers poll, one reader started beside
  // each writer.
  constexpr int WRITERS = 4;
  constexpr int SAVES_PER_WRITER = 50;
  constexpr int READS_PER_READER = 200;
  ASSERT_TRUE(save_account_words(root(), doc_of({"seed"})));

  std::atomic<int> default_reads = 0;
  {
    // jthreads join as the vector leaves this scope, so every thread has finished before the
    // checks below.
    std::vector<std::jthread> threads;
    for (int writer = 0; writer < WRITERS; ++writer) {
      threads.emplace_back([this, writer] {
        for (int save = 0; save < SAVES_PER_WRITER; ++save) {
          const auto term = std::to_string(writer) + "-" + std::to_string(save);
          ASSERT_TRUE(update_account_words(root(), [&term](WordsDoc& doc) {
            doc.vocabulary.push_back(term);
            return true;
          }));
        }
      });
      threads.emplace_back([this, &default_reads] {
        for (int read = 0; read < READS_PER_READER; ++read) {
          if (load_account_words(root()) == WordsDoc{}) ++default_reads;
        }
      });
    }
  }

  EXPECT_EQ(default_reads, 0);
  // The seed plus every term is 1 + 4 × 50 = 201 words, so no concurrent update lost another's
  // addition.
  EXPECT_EQ(load_account_words(root()).vocabulary.size(), 1u + WRITERS * SAVES_PER_WRITER);
}

}  // namespace
}  // namespace tarnwick::storage::words
