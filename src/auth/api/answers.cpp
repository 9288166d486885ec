/*
 * Turns account-service answer bodies into typed answers. `parse_body` gives the JSON value, and
 * `decode_answer` then picks the `read_answer` overload by the `std::type_identity` tag. The small
 * readers in the unnamed namespace check one member each and word their failures, so a reader
 * returns the first failure it meets. `session_from` copies a decoded `RefreshResponse` into the
 * saved session shape.
 */
#include "auth/api/answers.h"

#include <fmt/format.h>

#include <limits>

#include "base/json_input.h"
#include "base/try.h"

namespace tarnwick::auth::api {

namespace {

using nlohmann::json;

// Failure is a plain description; `decode_answer` later puts "error decoding response body: " in
// front of it.
template <typename T>
using Read = std::expected<T, std::string>;

// For example, key "refreshToken" gives "missing field `refreshToken`".
std::string missing_field(const char* key) { return fmt::format("missing field `{}`", key); }

std::string wrong_type(const char* key, std::string_view expected) {
  return fmt::format("invalid type for field `{}`: expected {}", key, expected);
}

Read<void> expect_object(const json& value) {
  if (!value.is_object()) return std::unexpected(std::string("expected a JSON object"));
  return {};
}

Read<std::string> required_string(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::unexpected(missing_field(key));
  if (!found->is_string()) return std::unexpected(wrong_type(key, "a string"));
  return found->get<std::string>();
}

// A missing member and a JSON null both read as nullopt; any other non-string, such as 5, fails
// with "expected a string or null".
Read<std::optional<std::string>> optional_string(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) return std::unexpected(wrong_type(key, "a string or null"));
  return found->get<std::string>();
}

Read<bool> required_bool(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::unexpected(missing_field(key));
  if (!found->is_boolean()) return std::unexpected(wrong_type(key, "a boolean"));
  return found->get<bool>();
}

// Unsigned is checked first so a value above INT64_MAX, such as 2^63, gives nullopt rather than a
// wrapped negative number. Negative integers take the signed branch, and fractions, text or null
// give nullopt.
std::optional<int64_t> as_int64(const json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

// Builds a fresh object holding only the four required texts, so extra members of the incoming
// snippet are dropped; a missing or non-string key fails the whole answer.
Read<json> read_snippet(const json& value) {
  if (!value.is_object())
    return std::unexpected(std::string("invalid type for a snippet: expected an object"));
  json snippet = json::object();
  for (const char* key : {"id", "name", "trigger", "expansion"})
    snippet[key] = TRY(required_string(value, key));
  return snippet;
}

}  // namespace

// An absent reason is written as an explicit null, so both members are always present.
nlohmann::json to_json(const DeleteAccountResponse& response) {
  return {{"ok", response.ok},
          {"reason", response.reason ? json(*response.reason) : json(nullptr)}};
}

Read<StartResponse> read_answer(const json& value, std::type_identity<StartResponse>) {
  TRY_VOID(expect_object(value));
  return StartResponse{.message = TRY(required_string(value, "message"))};
}

Read<RefreshResponse> read_answer(const json& value, std::type_identity<RefreshResponse>) {
  TRY_VOID(expect_object(value));
  RefreshResponse answer;
  answer.access_token = TRY(required_string(value, "accessToken"));
  answer.refresh_token = TRY(required_string(value, "refreshToken"));
  answer.email = TRY(optional_string(value, "email"));
  answer.name = TRY(optional_string(value, "name"));
  answer.username = TRY(optional_string(value, "username"));
  answer.avatar_url = TRY(optional_string(value, "avatarUrl"));
  return answer;
}

Read<AnonymousSignInResponse> read_answer(const json& value,
                                          std::type_identity<AnonymousSignInResponse>) {
  TRY_VOID(expect_object(value));
  return AnonymousSignInResponse{.access_token = TRY(required_string(value, "accessToken"))};
}

Read<LinkResponse> read_answer(const json& value, std::type_identity<LinkResponse>) {
  TRY_VOID(expect_object(value));
  return LinkResponse{.ok = TRY(required_bool(value, "ok"))};
}

Read<DeleteAccountResponse> read_answer(const json& value,
                                        std::type_identity<DeleteAccountResponse>) {
  TRY_VOID(expect_object(value));
  DeleteAccountResponse answer;
  answer.ok = TRY(required_bool(value, "ok"));
  answer.reason = TRY(optional_string(value, "reason"));
  return answer;
}

Read<ProfileResponse> read_answer(const json& value, std::type_identity<ProfileResponse>) {
  TRY_VOID(expect_object(value));
  return ProfileResponse{.name = TRY(required_string(value, "name"))};
}

Read<UsernameResponse> read_answer(const json& value, std::type_identity<UsernameResponse>) {
  TRY_VOID(expect_object(value));
  return UsernameResponse{.username = TRY(required_string(value, "username"))};
}

Read<AvatarResponse> read_answer(const json& value, std::type_identity<AvatarResponse>) {
  TRY_VOID(expect_object(value));
  return AvatarResponse{.avatar_url = TRY(optional_string(value, "avatarUrl"))};
}

// Each member is read only when present and otherwise keeps its empty default. One non-string
// vocabulary entry or one bad snippet fails the whole answer.
Read<RemoteWords> read_answer(const json& value, std::type_identity<RemoteWords>) {
  TRY_VOID(expect_object(value));
  RemoteWords words;
  if (const auto found = value.find("vocabulary"); found != value.end()) {
    if (!found->is_array()) return std::unexpected(wrong_type("vocabulary", "an array of strings"));
    for (const auto& term : *found) {
      if (!term.is_string())
        return std::unexpected(wrong_type("vocabulary", "an array of strings"));
      words.vocabulary.push_back(term.get<std::string>());
    }
  }
  if (const auto found = value.find("snippets"); found != value.end()) {
    if (!found->is_array()) return std::unexpected(wrong_type("snippets", "an array of snippets"));
    for (const auto& snippet : *found) words.snippets.push_back(TRY(read_snippet(snippet)));
  }
  // A present but null "cue" fails, because `required_string` accepts only strings.
  if (value.contains("cue")) words.cue = TRY(required_string(value, "cue"));
  if (const auto found = value.find("updatedAt"); found != value.end()) {
    const auto updated_at = as_int64(*found);
    // For example, 1.5, "12" or 2^63 fail here, while -3 is accepted.
    if (!updated_at) return std::unexpected(wrong_type("updatedAt", "a 64-bit integer"));
    words.updated_at = *updated_at;
  }
  return words;
}

// Lenient on purpose: no object check, and a bad "updatedAt" becomes 0 rather than a failure, so
// any parsed body succeeds.
Read<WordsPushResponse> read_answer(const json& value, std::type_identity<WordsPushResponse>) {
  WordsPushResponse answer;
  if (const auto found = value.is_object() ? value.find("updatedAt") : value.end();
      found != value.end()) {
    answer.updated_at = as_int64(*found).value_or(0);
  }
  return answer;
}

// Hands back the parsed value unchanged, so it can never fail.
Read<json> read_answer(const json& value, std::type_identity<json>) { return value; }

Read<json> parse_body(const HttpResponse& response) {
  // A body that did not arrive whole is reported with the client's own text and is never parsed.
  if (response.body_error) return std::unexpected(*response.body_error);
  auto parsed = json_input::parse(response.body);
  if (!parsed) return std::unexpected("error decoding response body: " + parsed.error().message);
  return std::move(*parsed);
}

// Only the six answer fields are copied; every other session member keeps its default apart from
// `anonymous`, which is set false.
session::AuthTokens session_from(const RefreshResponse& answer) {
  session::AuthTokens tokens;
  tokens.access_token = answer.access_token;
  tokens.refresh_token = answer.refresh_token;
  tokens.user_email = answer.email;
  tokens.user_name = answer.name;
  tokens.username = answer.username;
  tokens.avatar_url = answer.avatar_url;
  tokens.anonymous = false;
  return tokens;
}

}  // namespace tarnwick::auth::api
