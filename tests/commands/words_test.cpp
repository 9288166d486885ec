#include "commands/words.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "storage/vocabulary.h"
#include "storage/words.h"
#include "support/test_app.h"

namespace tarnwick::commands::words {
namespace {

using nlohmann::json;
using storage::words::WordsDoc;

json snippet(std::string trigger, std::string expansion, std::string name = "n") {
  return {{"id", "same-id"}, {"name", name}, {"trigger", trigger}, {"expansion", expansion}};
}

// Signed out, so the data root is the app data directory and the syncs the commands start end
// without a request.
class WordsCommandsTest : public ::testing::Test {
 protected:
  ~WordsCommandsTest() override { app_.app().runtime().wait_idle_for_testing(); }

  std::filesystem::path root() { return app_.home().data_dir(); }
  std::expected<json, std::string> save(json words) {
    return app_.invoke("save_words", {{"words", std::move(words)}});
  }
  std::size_t settings_updates() { return app_.pages().events_named("settings:updated").size(); }

  testing::TestApp app_;
};

TEST_F(WordsCommandsTest, SaveNormalisesWhatThePageSentAndKeepsTheSyncMark) {
  ASSERT_TRUE(storage::words::save_account_words(root(), [] {
    WordsDoc doc;
    doc.synced_at = 17;
    return doc;
  }()));
  const auto answer = save({
      {"vocabulary", {" Foo ", "foo", "Foo", "", " "}},
      {"snippets",
       {snippet("  ", "dropped"), snippet("sig", ""), snippet("sig", " ", ""), snippet("a", "b")}},
      {"cue", "   "},
      {"extra", true},
  });
  ASSERT_TRUE(answer) << answer.error();

  const WordsDoc expected{.vocabulary = {"Foo", "foo"},
                          .snippets = {{"same-id", "", "sig", " "}, {"same-id", "n", "a", "b"}},
                          .cue = "tarn insert",
                          .synced_at = 17,
                          .dirty = true};
  EXPECT_EQ(*answer, json(storage::words::to_json(expected)));
  EXPECT_EQ(storage::words::load_account_words(root()), expected);
  EXPECT_EQ(settings_updates(), 1u);
}

TEST_F(WordsCommandsTest, SaveTrimsTheCueAndCreatesTheMissingFolder) {
  std::filesystem::remove_all(root());
  const auto answer =
      save({{"vocabulary", json::array()}, {"snippets", json::array()}, {"cue", "  say insert\t"}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["cue"], "say insert");
  EXPECT_EQ(storage::words::load_account_words(root()).cue, "say insert");
}

TEST_F(WordsCommandsTest, SaveRefusesAnIncompleteEditBeforeTouchingAnything) {
  const struct {
    json words;
    std::string error;
  } cases[] = {
      {{{"vocabulary", json::array()}, {"snippets", json::array()}},
       "invalid args `words` for command `save_words`: missing field `cue`"},
      {{{"vocabulary", json::array()},
        {"snippets", {{{"id", "1"}, {"trigger", "t"}, {"expansion", "e"}}}},
        {"cue", "c"}},
       "invalid args `words` for command `save_words`: missing field `name`"},
      {{{"vocabulary", {1}}, {"snippets", json::array()}, {"cue", "c"}},
       "invalid args `words` for command `save_words`: invalid type: integer `1`, expected a "
       "string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(save(c.words), std::unexpected(c.error));
  }
  EXPECT_FALSE(std::filesystem::exists(root() / storage::words::FILE_NAME));
  EXPECT_EQ(settings_updates(), 0u);
}

TEST_F(WordsCommandsTest, SaveFailureIsReportedAndAnnouncesNothing) {
  std::filesystem::create_directories(root() / storage::words::FILE_NAME / "blocker");
  const auto answer =
      save({{"vocabulary", json::array()}, {"snippets", json::array()}, {"cue", "c"}});
  ASSERT_FALSE(answer);
  EXPECT_FALSE(answer.error().empty());
  EXPECT_EQ(settings_updates(), 0u);
}

TEST_F(WordsCommandsTest, GetReadsTheLegacyVocabularyAndWritesNothing) {
  ASSERT_TRUE(storage::vocabulary::save_account_vocabulary(root(), {"a", "a", " b "}));
  const auto answer = app_.invoke("get_words");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["vocabulary"], json({"a", "a", " b "}));
  EXPECT_EQ((*answer)["dirty"], true);
  EXPECT_EQ((*answer)["cue"], "tarn insert");
  app_.app().runtime().wait_idle_for_testing();
  EXPECT_FALSE(std::filesystem::exists(root() / storage::words::FILE_NAME));
}

// The Words page sends one save per edit without waiting for the previous answer: each save must
// land in the order sent, so the document on disk ends as the last one.
TEST_F(WordsCommandsTest, QuickSavesAreWrittenInTheOrderTheyWereSent) {
  constexpr int SAVES = 40;
  std::atomic<int> answered = 0;
  std::promise<void> all_answered;
  std::vector<std::string> vocabulary;
  std::vector<shell::Invocation> calls;
  for (int i = 0; i < SAVES; ++i) {
    vocabulary.push_back("word-" + std::to_string(i));
    shell::Invocation call;
    call.command = "save_words";
    call.body =
        json{{"words", {{"vocabulary", vocabulary}, {"snippets", json::array()}, {"cue", "c"}}}};
    call.key = app_.app().page_key();
    call.responder = shell::Responder([&](auto) {
      if (++answered == SAVES) all_answered.set_value();
    });
    calls.push_back(std::move(call));
  }
  // Delivered back to back on the main thread, as a page's calls arrive.
  app_.on_main([&] {
    for (auto& call : calls) app_.app().invoke(std::move(call));
  });
  ASSERT_EQ(all_answered.get_future().wait_for(std::chrono::seconds(10)),
            std::future_status::ready);
  EXPECT_EQ(storage::words::load_account_words(root()).vocabulary, vocabulary);
  const auto read = app_.invoke("get_words");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)["vocabulary"], json(vocabulary));
}

}  // namespace
}  // namespace tarnwick::commands::words
