#include "commands/words.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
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
  // As the Words page saves: over the copy it read, unless `words` names a revision itself.
  std::expected<json, std::string> save(json words) {
    if (!words.contains("revision")) {
      words["revision"] = app_.invoke("get_words").value()["revision"];
    }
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
  EXPECT_EQ(*answer, json(to_page_json(expected)));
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

TEST_F(WordsCommandsTest, ReadsAndSavesAnswerTheRevisionOfTheDocument) {
  const auto read = app_.invoke("get_words").value();
  EXPECT_EQ(read["revision"], storage::words::revision_of(WordsDoc{}));
  const auto saved =
      save({{"vocabulary", {"Zig"}}, {"snippets", json::array()}, {"cue", "c"}}).value();
  EXPECT_EQ(saved["revision"],
            storage::words::revision_of(storage::words::load_account_words(root())));
  EXPECT_NE(saved["revision"], read["revision"]);
}

// The Words page read the document, then a term joined it from the review panel: the page's save
// would put the older list back, and is refused with nothing written or announced.
TEST_F(WordsCommandsTest, SaveBuiltOnAnOlderRevisionIsRefused) {
  const auto read = app_.invoke("get_words").value();
  ASSERT_EQ(app_.invoke("add_review_vocabulary", {{"term", "Kubernetes"}}), json(true));
  const auto before = testing::read_file(root() / storage::words::FILE_NAME);
  const auto events = app_.pages().events().size();

  EXPECT_EQ(save({{"vocabulary", {"Helm"}},
                  {"snippets", json::array()},
                  {"cue", "c"},
                  {"revision", read["revision"]}}),
            std::unexpected(std::string(storage::words::STALE_WORDS)));
  EXPECT_EQ(testing::read_file(root() / storage::words::FILE_NAME), before);
  EXPECT_EQ(app_.pages().events().size(), events);

  const auto again = app_.invoke("get_words").value();
  auto vocabulary = again["vocabulary"];
  vocabulary.push_back("Helm");
  const auto saved = save({{"vocabulary", vocabulary},
                           {"snippets", json::array()},
                           {"cue", "c"},
                           {"revision", again["revision"]}});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["vocabulary"], json({"Kubernetes", "Helm"}));
}

// A save that names no revision was not built on a copy the page read: taken, it would go over
// every term confirmed since. It is refused and the words stay.
TEST_F(WordsCommandsTest, SaveNamingNoRevisionIsRefusedAndTheWordsStay) {
  std::vector<std::string> confirmed;
  for (int i = 0; i < 196; ++i) confirmed.push_back("term-" + std::to_string(i));
  ASSERT_TRUE(save({{"vocabulary", confirmed}, {"snippets", json::array()}, {"cue", "c"}}));
  const auto file = root() / storage::words::FILE_NAME;
  const auto before = testing::read_file(file);
  const auto events = app_.pages().events().size();
  const json one_term = {{"vocabulary", {"only"}}, {"snippets", json::array()}, {"cue", "c"}};
  const std::optional<json> revisions[] = {std::nullopt, json(nullptr), json("")};
  for (const auto& revision : revisions) {
    SCOPED_TRACE(revision ? revision->dump() : "missing");
    auto words = one_term;
    if (revision) words["revision"] = *revision;
    EXPECT_EQ(app_.invoke("save_words", {{"words", words}}),
              std::unexpected("invalid args `words` for command `save_words`: " +
                              std::string(storage::words::NO_REVISION)));
  }
  EXPECT_EQ(testing::read_file(file), before);
  EXPECT_EQ(app_.pages().events().size(), events);
  EXPECT_EQ(storage::words::load_account_words(root()).vocabulary, confirmed);
}

// The review panel's rule for terms holds here too, for what the document does not hold yet;
// snippets are held to bounds of their own. Each refusal names what it refuses.
TEST_F(WordsCommandsTest, TermsAndSnippetsThatBreakTheRulesAreRefusedNamingThem) {
  using namespace std::string_literals;
  const json kept_snippet = snippet("old\ntrigger", "kept", "Old");
  ASSERT_TRUE(storage::words::save_account_words(root(), [&] {
    WordsDoc doc;
    doc.vocabulary = {"old\x1bterm"};  // from an older version or the account service: it may stay
    doc.snippets = {storage::words::snippet_from_json(kept_snippet)};
    return doc;
  }()));
  const std::string cut_a = "\"" + std::string(40, 'a') + "\"\u2026";
  const std::string cut_n = "\"" + std::string(40, 'n') + "\"\u2026";
  const struct {
    json vocabulary;
    json snippets;
    std::string cue;
    std::string refusal;
  } cases[] = {
      {{"a\0b"s},
       json::array(),
       "c",
       R"(The vocabulary term "a\u0000b" holds a control character)"},
      {{"red\x1b[31m"},
       json::array(),
       "c",
       R"(The vocabulary term "red\u001b[31m" holds a control character)"},
      {{"two\nlines"},
       json::array(),
       "c",
       R"(The vocabulary term "two\nlines" holds a control character)"},
      {{std::string(5 * 1024 * 1024, 'a')},
       json::array(),
       "c",
       "The vocabulary term " + cut_a + " is longer than 100 characters"},
      {json::array(),
       {snippet("say\x1b", "x", "Sig")},
       "c",
       R"(The snippet "Sig": its trigger "say\u001b" holds a control character)"},
      {json::array(),
       {snippet("sig", "x", std::string(101, 'n'))},
       "c",
       "The snippet " + cut_n + ": its name " + cut_n + " is longer than 100 characters"},
      {json::array(),
       {snippet("sig", std::string(10'001, 'e'), "Sig")},
       "c",
       R"(The snippet "Sig" expands to more than 10000 characters)"},
      {json::array(),
       {snippet("sig", "a\0b"s, "Sig")},
       "c",
       R"(The snippet "Sig" expands to a text with a control character)"},
      {json::array(), json::array(), "go\x07", R"(The cue "go\u0007" holds a control character)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal.substr(0, 60));
    EXPECT_EQ(save({{"vocabulary", c.vocabulary}, {"snippets", c.snippets}, {"cue", c.cue}}),
              std::unexpected(c.refusal));
  }
  EXPECT_EQ(storage::words::load_account_words(root()).vocabulary,
            std::vector<std::string>{"old\x1bterm"});
  EXPECT_EQ(settings_updates(), 0u);

  const auto saved = save({{"vocabulary", {"old\x1bterm", std::string(100, 'x')}},
                           {"snippets", {kept_snippet, snippet("sig", "Best,\n\tAda", "Sig")}},
                           {"cue", "c"}});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["snippets"].size(), 2u);
}

// A words file that is there but cannot be read (here a link that leads back to itself) may hold
// every word of the account: reads and writes answer an error that names it, and it stays as it
// is.
TEST_F(WordsCommandsTest, AWordsFileThatCannotBeReadIsNamedAndLeftAlone) {
  const auto file = root() / storage::words::FILE_NAME;
  std::filesystem::create_directories(root());
  std::filesystem::create_symlink(storage::words::FILE_NAME, file);
  const auto named = [&](const std::expected<json, std::string>& answer) {
    return !answer && answer.error().find(file.string()) != std::string::npos;
  };
  EXPECT_TRUE(named(app_.invoke("get_words")));
  EXPECT_TRUE(named(save(
      {{"vocabulary", {"Zig"}}, {"snippets", json::array()}, {"cue", "c"}, {"revision", "r"}})));
  EXPECT_TRUE(named(app_.invoke("add_review_vocabulary", {{"term", "Zig"}})));
  auto settings = app_.invoke("get_settings").value();
  settings["vocabulary"] = {"Zig"};
  EXPECT_TRUE(named(app_.invoke("save_settings_cmd", {{"settings", settings}})));

  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(std::filesystem::read_symlink(file), storage::words::FILE_NAME);
  EXPECT_TRUE(app_.pages().events().empty());
}

// The Words page sends one save per edit without waiting for the previous answer: each save must
// land in the order sent, so the document on disk ends as the last one.
TEST_F(WordsCommandsTest, QuickSavesAreWrittenInTheOrderTheyWereSent) {
  constexpr int SAVES = 40;
  std::atomic<int> answered = 0;
  std::promise<void> all_answered;
  std::vector<std::string> vocabulary;
  std::vector<shell::Invocation> calls;
  // Each save is built on the document the one before it wrote.
  WordsDoc base;
  for (int i = 0; i < SAVES; ++i) {
    vocabulary.push_back("word-" + std::to_string(i));
    shell::Invocation call;
    call.command = "save_words";
    call.body = json{{"words",
                      {{"vocabulary", vocabulary},
                       {"snippets", json::array()},
                       {"cue", "c"},
                       {"revision", storage::words::revision_of(base)}}}};
    base.vocabulary = vocabulary;
    base.cue = "c";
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
