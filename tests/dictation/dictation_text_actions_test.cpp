// The dictation service's text actions against the loopback stand-in: the requests they make,
// the one renewal after a 401, blank questions and answers, and the refusal after an account
// change.

#include <functional>

#include "dictation/dictation_service_fixture.h"

namespace tarnwick::dictation {
namespace {

using nlohmann::json;
using providers::TranslationResult;
using storage::models::Tone;
using testing::Reply;

// Cleanup endpoint path, for tests that script or count cleanup requests alone.
constexpr const char* CLEANUP = "/v1/cleanup";

// One text action on "hello there" and the text of its failure (empty on success).
struct TextAction {
  // Endpoint scripted for the action and also where its requests are counted.
  const char* path;
  // Display text expected when the endpoint answers with whitespace-only text.
  const char* blank_answer_message;
  std::function<std::string(const DictationService&)> run;
};

template <typename T>
std::string failure_of(const error::AppResult<T>& result) {
  // Success becomes an empty string and failure becomes its display text, so actions with
  // different result types compare alike.
  return result ? "" : result.error().display();
}

// Every action runs on "hello there", so none is short-circuited as blank input.
const TextAction ACTIONS[] = {
    {"/v1/cleanup", "Cleanup returned empty text",
     [](const DictationService& s) {
       return failure_of(s.clean_streaming_section("hello there", "en", 4));
     }},
    {"/v1/repolish", "Tone change returned empty text",
     [](const DictationService& s) {
       return failure_of(s.repolish_review_text("hello there", Tone::Professional, "en"));
     }},
    {"/v1/translate", "Translation returned empty text",
     [](const DictationService& s) {
       return failure_of(s.translate_review_text("hello there", "de", "en"));
     }},
};

TEST_F(DictationServiceTest, BlankInputIsAnsweredWithoutAnyRequest) {
  // A token this close to expiry would be renewed by any request.
  bed_.sign_in("ann@example.com", 30);
  const auto dictation = service();

  // Whitespace-only input returns empty text and keeps the caller's language ("de" for cleanup,
  // "de" as the translation's source) without any request.
  EXPECT_EQ(dictation.clean_streaming_section(" \n ", "de", 3).value(),
            (CleanedSection{.text = "", .language = "de"}));
  EXPECT_EQ(dictation.repolish_review_text("   ", Tone::Professional, "en").value(), "");
  EXPECT_EQ(dictation.translate_review_text("\t", "fr", "de").value(),
            (TranslationResult{.text = "", .source_language = "de"}));
  EXPECT_TRUE(bed_.stub.requests().empty());
}

TEST_F(DictationServiceTest, CleanupSendsTheSnapshotsContext) {
  SettingsSnapshot settings;
  settings.output_language = "fr";
  settings.vocabulary = {"TarnWick"};
  settings.tone = Tone::Professional;

  // The snapshot's tone, output language and vocabulary go into options beside the call's source
  // language and duration. hasSnippetPlaceholders stays false when no snippet is spoken.
  ASSERT_TRUE(service(settings).clean_streaming_section("hello there", "de", 12.5));

  const auto body = bed_.stub.requests("POST", CLEANUP).at(0).json;
  EXPECT_EQ(body["rawText"], "hello there");
  EXPECT_EQ(body["durationSecs"], 12.5);
  EXPECT_EQ(body["options"], json({{"tone", "professional"},
                                   {"outputLanguage", "fr"},
                                   {"sourceLanguage", "de"},
                                   {"vocabulary", {"TarnWick"}},
                                   {"hasSnippetPlaceholders", false}}));
}

TEST_F(DictationServiceTest, SpokenSnippetsTravelAsPlaceholdersAndComeBackExpanded) {
  storage::words::WordsDoc words;
  // A saved snippet with trigger "sig" is replaced only when spoken after "tarn insert". That text
  // goes out as "[[SNIP1]]" with the placeholder flag set and comes back expanded, while a bare
  // "sig" is sent as spoken.
  words.snippets = {{.id = "1", .name = "Sign-off", .trigger = "sig", .expansion = "Best, Ann"}};
  ASSERT_TRUE(storage::words::save_account_words(data_root(), words));
  const struct {
    const char* spoken;
    const char* sent;
    bool placeholders;
    const char* cleaned;
  } cases[] = {
      {"thanks tarn insert sig.", "thanks [[SNIP1]].", true, "thanks Best, Ann."},
      {"thanks sig.", "thanks sig.", false, "thanks sig."},
  };
  const auto dictation = service();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spoken);
    EXPECT_EQ(dictation.clean_streaming_section(c.spoken, "en", 3).value().text, c.cleaned);
    // Requests accumulate across cases, so the last cleanup request is the one this case made.
    const auto body = bed_.stub.requests("POST", CLEANUP).back().json;
    EXPECT_EQ(body["rawText"], c.sent);
    EXPECT_EQ(body["options"]["hasSnippetPlaceholders"], c.placeholders);
  }
}

TEST_F(DictationServiceTest, CleanedSectionTakesTheServicesLanguageOnlyForOutputSame) {
  const struct {
    const char* output_language;
    std::optional<std::string> stored;
  } cases[] = {{"same", "it"}, {"fr", "de"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output_language);
    // The reply always reports "it". With output "same" the stored language is that "it", while
    // with "fr" it stays the caller's source "de".
    bed_.stub.script("POST", CLEANUP, Reply::json(200, {{"text", "ciao"}, {"language", "it"}}));
    SettingsSnapshot settings;
    settings.output_language = c.output_language;

    EXPECT_EQ(service(settings).clean_streaming_section("hallo", "de", 2).value(),
              (CleanedSection{.text = "ciao", .language = c.stored}));
  }
}

TEST_F(DictationServiceTest, BlankAnswerIsAResponseFailure) {
  for (const auto& action : ACTIONS) {
    SCOPED_TRACE(action.path);
    // Whitespace-only text in a 200 answer is a failure with an action-specific message, not an
    // empty success.
    bed_.stub.script("POST", action.path, Reply::json(200, {{"text", " \n "}}));
    EXPECT_EQ(action.run(service()), action.blank_answer_message);
  }
}

TEST_F(DictationServiceTest, UnauthorizedAnswerRenewsTheSessionAndSendsOnceMore) {
  for (const auto& action : ACTIONS) {
    SCOPED_TRACE(action.path);
    const auto before = refreshes();
    // One 401 leads to exactly one refresh and one resend, and the action then succeeds.
    bed_.stub.script("POST", action.path, Reply::json(401, {}));

    EXPECT_EQ(action.run(service()), "");

    EXPECT_EQ(refreshes() - before, 1u);
    const auto requests = bed_.stub.requests("POST", action.path);
    ASSERT_GE(requests.size(), 2u);
    // The last two requests are compared because requests pile up across loop iterations; the
    // resend must carry a different Authorization header from the rejected one.
    EXPECT_NE(requests[requests.size() - 1].header("Authorization"),
              requests[requests.size() - 2].header("Authorization"));
  }
}

TEST_F(DictationServiceTest, SecondUnauthorizedAnswerIsTheResultWithoutAThirdRequest) {
  // Both cleanup answers are 401, so the resend after renewal is rejected too. That second 401 is
  // returned as an Unauthorized provider error after two cleanup requests and one refresh.
  bed_.stub.script("POST", CLEANUP, Reply::json(401, {}));
  bed_.stub.script("POST", CLEANUP, Reply::json(401, {}));

  const auto cleaned = service().clean_streaming_section("hello", std::nullopt, 1);

  ASSERT_FALSE(cleaned);
  EXPECT_EQ(cleaned.error().display(), EXPIRED);
  EXPECT_EQ(providers::error::provider_error_of(cleaned.error())->kind,
            providers::ProviderError::Kind::Unauthorized);
  EXPECT_EQ(sent(CLEANUP), 2u);
  EXPECT_EQ(refreshes(), 1u);
}

TEST_F(DictationServiceTest, RefusedRenewalAfterUnauthorizedIsTheResult) {
  bed_.stub.script("POST", CLEANUP, Reply::json(401, {}));
  // When the refresh itself is refused the cleanup is not resent: one request, and the
  // expired-session text.
  bed_.stub.script("POST", "/v1/auth/refresh", Reply::json(401, {}));

  const auto cleaned = service().clean_streaming_section("hello", std::nullopt, 1);

  ASSERT_FALSE(cleaned);
  EXPECT_EQ(cleaned.error().display(), EXPIRED);
  EXPECT_EQ(sent(CLEANUP), 1u);
}

TEST_F(DictationServiceTest, SignedOutFailsWithoutARequest) {
  ASSERT_TRUE(auth::session::clear_tokens(bed_.app()));
  // The tokens are cleared before the service is built, so every action fails with "Not signed in"
  // and nothing at all is sent.
  const DictationService dictation(bed_.app(), database_, {}, data_root());

  for (const auto& action : ACTIONS) {
    SCOPED_TRACE(action.path);
    EXPECT_EQ(action.run(dictation), "Not signed in");
  }
  EXPECT_TRUE(bed_.stub.requests().empty());
}

TEST_F(DictationServiceTest, OtherFailureIsTheResultAtOnce) {
  // A non-401 failure is neither retried nor followed by a renewal, and its display carries both
  // the status and the body.
  bed_.stub.script("POST", CLEANUP, Reply::text(503, "busy"));

  const auto cleaned = service().clean_streaming_section("hello", std::nullopt, 1);

  ASSERT_FALSE(cleaned);
  EXPECT_EQ(cleaned.error().display(), "Hosted cleanup error (503 Service Unavailable): busy");
  EXPECT_EQ(sent(CLEANUP), 1u);
  EXPECT_EQ(refreshes(), 0u);
}

TEST_F(DictationServiceTest, ServiceOfAnEarlierAccountSendsNothing) {
  const auto dictation = service();
  // The service was made for the first account's data root. After another sign-in its actions fail
  // as expired without sending, provider_bundle answers unauthorized, and the account change is
  // logged.
  bed_.sign_in("bob@example.com");

  for (const auto& action : ACTIONS) {
    SCOPED_TRACE(action.path);
    EXPECT_EQ(action.run(dictation), EXPIRED);
    EXPECT_EQ(sent(action.path), 0u);
  }
  const auto bundle = dictation.provider_bundle();
  ASSERT_FALSE(bundle);
  EXPECT_EQ(bundle.error(), providers::ProviderError::unauthorized());
  EXPECT_FALSE(bed_.test.logs().matching("account changed mid-dictation").empty());
}

TEST_F(DictationServiceTest, DataRootSpelledWithExtraSeparatorsIsTheSameAccount) {
  const auto root = data_root();
  // Joins parent and name with two separators. This spelling and one with a trailing separator
  // must both count as the active account, so provider_bundle succeeds.
  const auto doubled = (root.parent_path() / "").string() + "/" + root.filename().string();
  for (const auto& spelling : {root.string() + "/", doubled}) {
    SCOPED_TRACE(spelling);
    const DictationService dictation(bed_.app(), database_, {}, spelling);
    EXPECT_TRUE(dictation.provider_bundle());
  }
}

}  // namespace
}  // namespace tarnwick::dictation
