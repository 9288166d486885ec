/*
 * Tests decode_answer, which turns an HttpResponse into a typed answer record or an error string.
 * ok wraps a body in a 200 response with no read error, and decoding_error reduces the result to
 * nullopt on success or to the message on failure, so each table row states its outcome in one
 * field. The cases show three policies: strict records refuse missing required members, wrong
 * types and malformed JSON; RemoteWords fills in defaults for missing members but still checks
 * types; WordsPushResponse never fails and falls back to an updated_at of 0.
 */
#include "auth/api/answers.h"

#include <gtest/gtest.h>

namespace tarnwick::auth::api {
namespace {

using nlohmann::json;

// Leaves body_error empty so that only the body's content decides how the decode ends.
HttpResponse ok(std::string body) {
  return HttpResponse{.status = 200, .body = std::move(body), .body_error = {}};
}

// A successful decode gives nullopt and a failure gives its message, so the same optional covers
// both outcomes.
template <typename T>
std::optional<std::string> decoding_error(std::string body) {
  auto decoded = decode_answer<T>(ok(std::move(body)));
  if (decoded) return std::nullopt;
  return decoded.error();
}

TEST(AnswersTest, StrictRecordsRefuseMissingMembersWrongTypesAndMalformedJson) {
  const struct {
    const char* body;
    std::optional<std::string> error;
  } cases[] = {
      {R"({"accessToken":"a","refreshToken":"r"})", std::nullopt},
      {R"({"accessToken":"a","refreshToken":"r","email":null,"extra":[1]})", std::nullopt},
      {R"({"accessToken":"a"})", "error decoding response body: missing field `refreshToken`"},
      {R"({"accessToken":1,"refreshToken":"r"})",
       "error decoding response body: invalid type for field `accessToken`: expected a string"},
      {R"({"accessToken":"a","refreshToken":"r","name":5})",
       "error decoding response body: invalid type for field `name`: expected a string or null"},
      {R"(["a","r"])", "error decoding response body: expected a JSON object"},
  };
  // Unknown members and a null optional member decode without error; a missing or mistyped
  // required member names the field in the message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(decoding_error<RefreshResponse>(c.body), c.error);
  }
  // Parser messages for broken JSON vary, so only the shared prefix is checked.
  for (const char* malformed : {"", "{", "not json"}) {
    SCOPED_TRACE(malformed);
    const auto error = decoding_error<StartResponse>(malformed);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->starts_with("error decoding response body: ")) << *error;
  }
}

TEST(AnswersTest, OptionalMembersMayBeMissingOrNull) {
  const auto refreshed = decode_answer<RefreshResponse>(
      ok(R"({"accessToken":"a","refreshToken":"r","email":"e@x.io","name":null})"));
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->email, "e@x.io");
  // A null optional member and an absent one, username here, both end as nullopt.
  EXPECT_EQ(refreshed->name, std::nullopt);
  EXPECT_EQ(refreshed->username, std::nullopt);

  const auto removed = decode_answer<AvatarResponse>(ok(R"({"avatarUrl":null})"));
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->avatar_url, std::nullopt);
}

TEST(AnswersTest, DeleteAccountAnswerReachesThePagesWithBothMembers) {
  const auto refused = decode_answer<DeleteAccountResponse>(ok(R"({"ok":false})"));
  ASSERT_TRUE(refused);
  // A missing reason still serializes as null, so the pages always receive both keys.
  EXPECT_EQ(to_json(*refused), json::parse(R"({"ok":false,"reason":null})"));
  EXPECT_EQ(to_json(DeleteAccountResponse{.ok = false, .reason = "nope"}),
            json::parse(R"({"ok":false,"reason":"nope"})"));
}

TEST(AnswersTest, RemoteWordsMembersDefaultWhenMissingButMustHaveTheirTypes) {
  const auto empty = decode_answer<RemoteWords>(ok("{}"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->vocabulary.empty());
  EXPECT_EQ(empty->snippets, json::array());
  EXPECT_EQ(empty->cue, "");
  EXPECT_EQ(empty->updated_at, 0);

  const auto full = decode_answer<RemoteWords>(ok(R"({"vocabulary":["TarnWick"],"cue":" hey ",
      "snippets":[{"id":"1","name":"Sig","trigger":"sig","expansion":"Best","extra":true}],
      "updatedAt":9223372036854775807})"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->vocabulary, std::vector<std::string>{"TarnWick"});
  // The unknown "extra" member is dropped from each snippet, while a snippet lacking expansion is
  // refused in the loop below.
  EXPECT_EQ(full->snippets,
            json::parse(R"([{"id":"1","name":"Sig","trigger":"sig","expansion":"Best"}])"));
  EXPECT_EQ(full->cue, " hey ");
  // The largest int64 decodes as is; the next integer up is refused below rather than wrapped.
  EXPECT_EQ(full->updated_at, INT64_MAX);

  for (const char* unreadable :
       {R"({"updatedAt":1.5})", R"({"updatedAt":9223372036854775808})", R"({"cue":null})",
        R"({"vocabulary":[1]})", R"({"snippets":[{"id":"1","name":"n","trigger":"t"}]})"}) {
    SCOPED_TRACE(unreadable);
    EXPECT_TRUE(decoding_error<RemoteWords>(unreadable));
  }
}

TEST(AnswersTest, WordsPushAnswerTakesOnlyAUsableUpdatedAt) {
  const struct {
    const char* body;
    int64_t updated_at;
  } cases[] = {
      {R"({"updatedAt":42})", 42},
      {R"({"updatedAt":-5})", -5},
      {R"({"updatedAt":1.5})", 0},
      {R"({"updatedAt":"42"})", 0},
      {R"({"updatedAt":null})", 0},
      {R"({})", 0},
      {R"([1,2])", 0},
      {R"({"updatedAt":9223372036854775808})", 0},
  };
  // Every body here decodes, even an array; a fractional, quoted, null, missing or out-of-range
  // updatedAt gives 0, while a negative integer is kept.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto answer = decode_answer<WordsPushResponse>(ok(c.body));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->updated_at, c.updated_at);
  }
}

TEST(AnswersTest, UnreadableBodyGivesTheReadError) {
  HttpResponse cut{
      .status = 200, .body = "{\"mess", .body_error = "error reading response body: cut"};
  // When the body could not be read, that read error is returned as is and the partial body is
  // never parsed.
  EXPECT_EQ(decode_answer<StartResponse>(cut).error(), "error reading response body: cut");
}

}  // namespace
}  // namespace tarnwick::auth::api
