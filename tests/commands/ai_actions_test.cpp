// The AI text action commands against the loopback account stand-in, on a real history.

#include "commands/ai_actions.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "storage/db.h"
#include "storage/settings.h"
#include "support/account_test_bed.h"
#include "support/db_files.h"

namespace tarnwick::commands::ai_actions {
namespace {

using nlohmann::json;
using testing::Reply;

// The refusal when the id given is not the transcript currently pending review.
constexpr const char* NOT_AWAITING = "This transcript is no longer awaiting review";

class AiActions : public ::testing::Test {
 protected:
  // Signs in first, then opens the history from files_, so the rows inserted through files_ are
  // the ones the commands see.
  AiActions() {
    bed_.sign_in("ann@example.com");
    bed_.test.use_history(files_.open());
  }

  storage::db::Database& db() { return *bed_.test.state().db(); }
  // A finished dictation, awaiting review.
  int64_t reviewed(std::string_view final_text, std::optional<std::string> language) {
    const auto id = files_.insert_transcript(final_text);
    if (language) {
      files_.execute(
          fmt::format("UPDATE transcripts SET language = '{}' WHERE id = {}", *language, id));
    }
    await_review(id);
    return id;
  }
  // Replaces whatever was pending, so only the most recent transcript awaits review; the refusal
  // tests rely on this.
  void await_review(int64_t id) {
    **bed_.test.state().pending_review.lock() =
        dictation::PendingReview{id, text::focus::DictationSink::in_app("main")};
  }
  void use_output_language(std::string language) {
    auto settings = storage::settings::load_device_settings(bed_.app());
    settings.output_language = std::move(language);
    ASSERT_TRUE(storage::settings::save_settings(bed_.app(), settings).has_value());
  }
  std::string final_text(int64_t id) { return db().get_transcript(id).value()->final_text; }
  std::size_t updates() { return bed_.test.pages().events_named("transcript:updated").size(); }
  // Every POST the stub recorded for `path`, in order.
  std::vector<testing::RecordedRequest> sent(std::string_view path) {
    return bed_.stub.requests("POST", path);
  }

  testing::AccountTestBed bed_;
  testing::DbFiles files_;
};

// The source language sent follows the output-language setting. With "same" it is the transcript's
// detected language, or null when none was detected; with "fr" it is "fr" even though "en" was
// detected.
TEST_F(AiActions, RepolishSendsTheStoredTextAndStoresTheAnswer) {
  struct Case {
    const char* output_language;
    std::optional<std::string> detected;
    json source_language;
  };
  const Case cases[] = {
      {"same", "en", "en"},
      {"same", std::nullopt, nullptr},
      {"fr", "en", "fr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output_language);
    use_output_language(c.output_language);
    const auto id = reviewed("stored text", c.detected);
    // Scripted and cleared per case, so each case sees exactly its own reply and one
    // transcript:updated event.
    bed_.stub.script("POST", "/v1/repolish", Reply::json(200, {{"text", "Polished text."}}));
    bed_.test.pages().clear();

    const auto record =
        bed_.test.invoke("repolish_review_transcript", {{"id", id}, {"tone", "professional"}});

    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ((*record)["finalText"], "Polished text.");
    EXPECT_EQ(final_text(id), "Polished text.");
    EXPECT_EQ(updates(), 1u);
    const auto request = sent("/v1/repolish").back().json;
    EXPECT_EQ(request["text"], "stored text");
    EXPECT_EQ(request["options"]["tone"], "professional");
    EXPECT_EQ(request["options"]["sourceLanguage"], c.source_language);
  }
}

TEST_F(AiActions, TranslationReplacesTheTextWithOrWithoutASourceLanguage) {
  // An explicit null and an omitted sourceLanguage key must behave alike: "omitted" here only
  // marks the case where the key is left out.
  for (const json& source : {json(nullptr), json("omitted")}) {
    SCOPED_TRACE(source.dump());
    const auto id = reviewed("Hallo Welt", std::nullopt);
    bed_.stub.script("POST", "/v1/translate", Reply::json(200, {{"text", "Hello world"}}));
    json args = {{"id", id}, {"text", "Hallo Welt, edited"}, {"targetLanguage", "en"}};
    if (source.is_null()) args["sourceLanguage"] = nullptr;
    bed_.test.pages().clear();

    EXPECT_EQ(bed_.test.invoke("translate_review_transcript", args).value(),
              (json{{"text", "Hello world"}, {"sourceLanguage", nullptr}}));

    EXPECT_EQ(final_text(id), "Hello world");
    EXPECT_EQ(updates(), 1u);
    const auto request = sent("/v1/translate").back().json;
    // The text sent is the edited text from the arguments, not the stored one.
    EXPECT_EQ(request["text"], "Hallo Welt, edited");
    EXPECT_EQ(request["options"]["sourceLanguage"], nullptr);
    EXPECT_EQ(request["options"]["targetLanguage"], "en");
  }
}

// Only `id` awaits review, because it was reviewed after `older`. Each case is refused before any
// request: a tone outside its lowercase variants, an id not awaiting review, and text that is only
// whitespace.
TEST_F(AiActions, RefusalsSendNothingAndStoreNothing) {
  const auto older = reviewed("older", std::nullopt);
  const auto id = reviewed("current", std::nullopt);
  const auto blank = files_.insert_transcript("");
  struct Case {
    const char* command;
    json args;
    std::string error;
  };
  const Case cases[] = {
      {"repolish_review_transcript",
       {{"id", id}, {"tone", "Natural"}},
       "invalid args `tone` for command `repolish_review_transcript`: unknown variant `Natural`, "
       "expected `natural` or `professional`"},
      {"repolish_review_transcript", {{"id", older}, {"tone", "natural"}}, NOT_AWAITING},
      {"translate_review_transcript",
       {{"id", older}, {"text", "x"}, {"targetLanguage", "de"}},
       NOT_AWAITING},
      {"translate_review_transcript",
       {{"id", id}, {"text", "  "}, {"targetLanguage", "de"}},
       "Transcript text cannot be empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(bed_.test.invoke(c.command, c.args).error(), c.error);
  }
  EXPECT_TRUE(sent("/v1/repolish").empty());
  EXPECT_TRUE(sent("/v1/translate").empty());

  // A failed translation keeps the stored text.
  bed_.stub.script("POST", "/v1/translate", Reply::text(500, "down"));
  EXPECT_FALSE(bed_.test.invoke("translate_review_transcript",
                                {{"id", id}, {"text", "current"}, {"targetLanguage", "de"}}));
  // A blank stored text comes back blank from the service and is refused by the save.
  await_review(blank);
  EXPECT_EQ(
      bed_.test.invoke("repolish_review_transcript", {{"id", blank}, {"tone", "natural"}}).error(),
      "Transcript text cannot be empty");
  // No case reached a save, so the current text is unchanged and the pages heard no updates.
  EXPECT_EQ(final_text(id), "current");
  EXPECT_EQ(updates(), 0u);
}

// The demos answer only the page and store nothing. Blank input is answered at once without a
// request, so each endpoint sees exactly one request.
TEST_F(AiActions, TheSetupWizardsDemosStoreNothing) {
  bed_.stub.script("POST", "/v1/repolish", Reply::json(200, {{"text", "Dear team,"}}));

  EXPECT_EQ(bed_.test.invoke("onboarding_repolish_demo",
                             {{"text", "hey team"}, {"tone", "professional"}}),
            json("Dear team,"));
  EXPECT_EQ(
      bed_.test.invoke("onboarding_translate_demo", {{"text", "Hallo"}, {"targetLanguage", "en"}}),
      (json{{"text", "Hallo"}, {"sourceLanguage", nullptr}}));
  // Blank input is answered without a request.
  EXPECT_EQ(bed_.test.invoke("onboarding_repolish_demo", {{"text", " "}, {"tone", "natural"}}),
            json(""));
  EXPECT_EQ(bed_.test.invoke("onboarding_translate_demo", {{"text", ""}, {"targetLanguage", "en"}}),
            (json{{"text", ""}, {"sourceLanguage", nullptr}}));

  EXPECT_EQ(sent("/v1/repolish").size(), 1u);
  EXPECT_EQ(sent("/v1/translate").size(), 1u);
  EXPECT_EQ(updates(), 0u);
}

}  // namespace
}  // namespace tarnwick::commands::ai_actions
