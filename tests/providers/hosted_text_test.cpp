// The hosted clean-up, re-polish and translation requests: their JSON bodies, the time-zone
// offset, and every answer mapped to a result or a provider error.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "auth/api.h"
#include "providers/hosted/cleanup_provider.h"
#include "providers/provider_error_printer.h"
#include "support/account_service_stub.h"

namespace tarnwick::providers::hosted {
namespace {

using nlohmann::json;
using testing::AccountServiceStub;
using testing::Reply;
using Kind = ProviderError::Kind;

// Sets TZ for one test and restores it afterwards.
class ScopedTimeZone {
 public:
  // TZ is remembered only if it was set, so the destructor can tell an unset TZ from a set one.
  // tzset makes the C library read the new zone.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Copying is deleted so exactly one object restores TZ.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty means TZ was unset before and must be unset again.
  std::optional<std::string> previous_;
};

class HostedTextTest : public ::testing::Test {
 protected:
  // The default offset source reports 0 seconds east, so tests that do not care about the zone
  // send 0. The base gets a trailing slash here, while the Kolkata test passes it without one.
  HostedCleanupProvider provider(UtcOffsetSource offset = [] { return int64_t{0}; }) const {
    return HostedCleanupProvider(
        HostedAccess{.api_base = std::make_shared<const std::string>(stub_.base_url() + "/"),
                     .access_token = std::make_shared<const std::string>(token_),
                     .client = client_},
        std::move(offset));
  }

  // back() needs at least one recorded request, so each test calls this only after making one.
  testing::RecordedRequest last(std::string_view path) const {
    return stub_.requests("POST", path).back();
  }

  // source_language is left empty to check that it is sent as JSON null rather than left out.
  static CleanupOptions cleanup_options() {
    return {.output_language = "same",
            .vocabulary = {"TarnWick"},
            .source_language = {},
            .duration_secs = 12.5,
            .tone = Tone::Professional,
            .has_snippet_placeholders = true};
  }

  AccountServiceStub stub_;
  std::shared_ptr<auth::api::ApiClient> client_ = auth::api::build_api_client();
  std::string token_ = stub_.create_session("ann@example.com").access_token;
};

// The offset is sent west of UTC in whole minutes. 7200 s east is -120, 20700 s is -345, and -30 s
// (half a minute west) becomes 0, so part-minutes are dropped.
TEST_F(HostedTextTest, CleanupSendsTheOffsetWestOfUtcInWholeMinutes) {
  const std::vector<std::pair<int64_t, int64_t>> cases = {
      {0, 0}, {7200, -120}, {-18000, 300}, {20700, -345}, {19800, -330}, {-30, 0}};
  for (const auto& [seconds_east, minutes] : cases) {
    SCOPED_TRACE(seconds_east);
    // The lambda captures a copy of the case's seconds, so each provider reports its own offset.
    ASSERT_TRUE(provider([s = seconds_east] { return s; }).cleanup("um hello", cleanup_options()));
    const auto seen = last("/v1/cleanup");
    EXPECT_EQ(seen.header("Authorization"), "Bearer " + token_);
    EXPECT_EQ(seen.json, (json{{"rawText", "um hello"},
                               {"durationSecs", 12.5},
                               {"tzOffsetMinutes", minutes},
                               {"options",
                                {{"tone", "professional"},
                                 {"outputLanguage", "same"},
                                 {"sourceLanguage", nullptr},
                                 {"vocabulary", {"TarnWick"}},
                                 {"hasSnippetPlaceholders", true}}}}));
  }
}

// No offset source is given, so the provider's own source reads the local zone. Kolkata is 19800 s
// east, which gives -330.
TEST_F(HostedTextTest, CleanupInKolkataSendsMinus330AndTrimsTheAnswer) {
  ScopedTimeZone zone("Asia/Kolkata");
  stub_.script("POST", "/v1/cleanup",
               Reply::json(200, {{"text", " \n Hello there.\t\n"}, {"language", "en"}}));
  const auto cleaned =
      HostedCleanupProvider(
          HostedAccess{.api_base = std::make_shared<const std::string>(stub_.base_url()),
                       .access_token = std::make_shared<const std::string>(token_),
                       .client = client_})
          .cleanup("hello there", cleanup_options());
  ASSERT_TRUE(cleaned) << cleaned.error().message;
  // Whitespace is trimmed from both ends of the answer text.
  EXPECT_EQ(*cleaned, (CleanupResult{.text = "Hello there.", .language = "en"}));
  const auto seen = last("/v1/cleanup");
  EXPECT_EQ(seen.json["tzOffsetMinutes"], -330);
  // contains plus is_null tell a null member apart from a missing one.
  EXPECT_TRUE(seen.json["options"].contains("sourceLanguage"));
  EXPECT_TRUE(seen.json["options"]["sourceLanguage"].is_null());
}

TEST_F(HostedTextTest, RepolishAndTranslateSendTheirBodies) {
  // repolish trims the answer as well, and an empty vocabulary is sent as [] rather than null.
  stub_.script("POST", "/v1/repolish", Reply::json(200, {{"text", "  Formal.  "}}));
  const auto polished = provider().repolish(
      "casual", {.tone = Tone::Natural, .source_language = "en", .vocabulary = {}});
  EXPECT_EQ(polished, std::string("Formal."));
  EXPECT_EQ(
      last("/v1/repolish").json,
      (json{{"text", "casual"},
            {"options",
             {{"tone", "natural"}, {"sourceLanguage", "en"}, {"vocabulary", json::array()}}}}));

  stub_.script("POST", "/v1/translate",
               Reply::json(200, {{"text", "Hallo\n"}, {"sourceLanguage", "en"}}));
  const auto translated = provider().translate(
      "Hello", {.target_language = "de", .source_language = {}, .vocabulary = {"Zoë"}});
  EXPECT_EQ(translated, (TranslationResult{.text = "Hallo", .source_language = "en"}));
  EXPECT_EQ(
      last("/v1/translate").json,
      (json{{"text", "Hello"},
            {"options",
             {{"sourceLanguage", nullptr}, {"targetLanguage", "de"}, {"vocabulary", {"Zoë"}}}}}));
}

// A cleanup result reads only "language" and a translation only "sourceLanguage". The other member
// is ignored and the field stays empty.
TEST_F(HostedTextTest, EachResultTakesOnlyItsOwnLanguageMember) {
  stub_.script("POST", "/v1/translate", Reply::json(200, {{"text", "x"}, {"language", "fr"}}));
  EXPECT_EQ(
      provider().translate("x", {.target_language = "fr", .source_language = {}, .vocabulary = {}}),
      (TranslationResult{.text = "x", .source_language = {}}));
  stub_.script("POST", "/v1/cleanup", Reply::json(200, {{"text", "x"}, {"sourceLanguage", "fr"}}));
  EXPECT_EQ(provider().cleanup("x", cleanup_options()),
            (CleanupResult{.text = "x", .language = {}}));
}

// An empty body on a 200 answer is a Response error with a parse message, not an empty result.
TEST_F(HostedTextTest, EmptySuccessfulAnswerIsAParseFailure) {
  stub_.script("POST", "/v1/cleanup", Reply::text(200, ""));
  const auto cleaned = provider().cleanup("t", cleanup_options());
  ASSERT_FALSE(cleaned);
  EXPECT_EQ(cleaned.error().kind, Kind::Response);
  EXPECT_TRUE(cleaned.error().message.starts_with(
      "Failed to parse cleanup response: error decoding response body: "))
      << cleaned.error().message;
}

TEST_F(HostedTextTest, FailuresCarryTheLabelOfTheirRequest) {
  enum class Action { Cleanup, Repolish, Translate };
  struct Case {
    const char* name;
    Action action;
    Reply reply;
    ProviderError expected;
  };
  // Error messages carry the status with its reason phrase and the body. The invalid 0xFF byte
  // reaches the message as U+FFFD. A 401 becomes the unauthorized error whatever its body, and a
  // dropped connection is a Request error.
  const std::vector<Case> cases = {
      {"repolish 503",
       Action::Repolish,
       Reply::json(503, {{"error", "busy"}}),
       {Kind::Response, "Hosted repolish error (503 Service Unavailable): {\"error\":\"busy\"}"}},
      {"translation text not a string",
       Action::Translate,
       Reply::json(200, {{"text", 3}}),
       {Kind::Response,
        "Failed to parse translation response: error decoding response body: invalid type for "
        "field `text`: expected a string"}},
      {"invalid UTF-8 body",
       Action::Cleanup,
       Reply::text(502, "bad \xff byte"),
       {Kind::Response, "Hosted cleanup error (502 Bad Gateway): bad \xEF\xBF\xBD byte"}},
      {"rejected session", Action::Translate, Reply::text(401, "no"),
       ProviderError::unauthorized()},
      {"connection lost",
       Action::Repolish,
       Reply::dropped(),
       {Kind::Request,
        "Hosted repolish request failed: error sending request: Empty reply from server"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* path = c.action == Action::Cleanup    ? "/v1/cleanup"
                       : c.action == Action::Repolish ? "/v1/repolish"
                                                      : "/v1/translate";
    stub_.script("POST", path, c.reply);
    // Cleanup, repolish and translate return different result types; this reduces each one to an
    // optional error so all three compare alike.
    const auto error_of = [](const auto& result) {
      return result ? std::nullopt : std::optional<ProviderError>(result.error());
    };
    const auto failure =
        c.action == Action::Cleanup ? error_of(provider().cleanup("t", cleanup_options()))
        : c.action == Action::Repolish
            ? error_of(provider().repolish("t", {}))
            : error_of(provider().translate(
                  "t", {.target_language = "de", .source_language = {}, .vocabulary = {}}));
    EXPECT_EQ(failure, c.expected);
  }
}

}  // namespace
}  // namespace tarnwick::providers::hosted
