// Every writer of the words and the settings at once: the review panel's add, the Words page and
// the Settings page, each page saving on top of what it read earlier, as a page does.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "commands/review.h"
#include "storage/settings.h"
#include "storage/words.h"
#include "support/test_app.h"

namespace tarnwick::commands {
namespace {

using nlohmann::json;

constexpr int ROUNDS = 100;

// What the pages' one helper does with a change: save it on the copy the page holds, with that
// copy's revision; when the save is refused as stale, read again and apply the change there.
template <typename Read, typename Save, typename Change>
std::expected<json, std::string> apply_fresh(json copy, const std::string& stale, Read read,
                                             Save save, Change change, int& refusals) {
  for (int attempt = 0; attempt < 2 * ROUNDS; ++attempt) {
    auto saved = save(change(copy));
    if (saved || saved.error() != stale) return saved;
    ++refusals;
    copy = read();
  }
  return std::unexpected("stale at every attempt");
}

bool holds(const json& list, const json& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(WordsWritersTest, EveryConfirmedTermAndSnippetSurvivesSavesBuiltOnEarlierReads) {
  testing::TestApp app;
  auto& shell_app = app.app();
  // Terms confirmed from another thread at the same time, as the review panel's own calls land.
  std::vector<std::string> confirmed_aside;
  std::jthread reviewer([&] {
    for (int i = 0; i < ROUNDS; ++i) {
      const auto term = "Aside" + std::to_string(i);
      if (review::add_review_vocabulary(shell_app, term).value_or(false)) {
        confirmed_aside.push_back(term);
      }
      std::this_thread::yield();
    }
  });

  auto read_words = [&] { return app.invoke("get_words").value(); };
  auto read_settings = [&] { return app.invoke("get_settings").value(); };
  auto save_words = [&](json doc) {
    return app.invoke("save_words", {{"words",
                                      {{"vocabulary", doc["vocabulary"]},
                                       {"snippets", doc["snippets"]},
                                       {"cue", doc["cue"]},
                                       {"revision", doc["revision"]}}}});
  };
  auto save_settings = [&](json settings) {
    return app.invoke("save_settings_cmd", {{"settings", std::move(settings)}});
  };
  std::vector<std::string> confirmed_terms;
  json confirmed_snippets = json::array();
  int word_refusals = 0;
  int settings_refusals = 0;
  for (int i = 0; i < ROUNDS; ++i) {
    SCOPED_TRACE(i);
    const auto words_page = read_words();
    const auto settings_page = read_settings();
    const auto term = "Term" + std::to_string(i);
    if (app.invoke("add_review_vocabulary", {{"term", term}}) == json(true)) {
      confirmed_terms.push_back(term);
    }
    const json snippet = {{"id", "s-" + std::to_string(i)},
                          {"name", "Snippet " + std::to_string(i)},
                          {"trigger", "say " + std::to_string(i)},
                          {"expansion", "text " + std::to_string(i)}};
    const auto words_saved = apply_fresh(
        words_page, storage::words::STALE_WORDS, read_words, save_words,
        [&](json doc) {
          doc["snippets"].push_back(snippet);
          return doc;
        },
        word_refusals);
    ASSERT_TRUE(words_saved) << words_saved.error();
    confirmed_snippets.push_back(snippet);
    const auto settings_saved = apply_fresh(
        settings_page, storage::settings::STALE_SETTINGS, read_settings, save_settings,
        [&](json settings) {
          settings["spokenLanguage"] = "x-" + std::to_string(i);
          return settings;
        },
        settings_refusals);
    ASSERT_TRUE(settings_saved) << settings_saved.error();
  }
  reviewer.join();
  app.app().runtime().wait_idle_for_testing();

  // Each page's save was built on a read that the add outdated.
  EXPECT_GE(word_refusals, ROUNDS);
  EXPECT_GE(settings_refusals, ROUNDS);
  EXPECT_EQ(confirmed_terms.size(), static_cast<std::size_t>(ROUNDS));
  EXPECT_EQ(confirmed_aside.size(), static_cast<std::size_t>(ROUNDS));

  // Read from the files afresh, and through the command a page opened later would call.
  const auto root = app.home().data_dir();
  const auto stored = storage::words::read_account_words(root);
  ASSERT_TRUE(stored) << stored.error();
  const auto answered = read_words();
  for (const auto& doc : {json(storage::words::to_json(*stored)), answered}) {
    for (const auto& term : confirmed_terms) EXPECT_TRUE(holds(doc["vocabulary"], term)) << term;
    for (const auto& term : confirmed_aside) EXPECT_TRUE(holds(doc["vocabulary"], term)) << term;
    EXPECT_EQ(doc["snippets"], confirmed_snippets);
  }
  const auto settings_file = json::parse(testing::read_file(
      root / storage::settings::STORE_FILE))[storage::settings::APP_SETTINGS_KEY];
  EXPECT_EQ(settings_file["spokenLanguage"], "x-" + std::to_string(ROUNDS - 1));
}

}  // namespace
}  // namespace tarnwick::commands
