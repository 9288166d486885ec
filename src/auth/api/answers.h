#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "auth/api.h"
#include "auth/session.h"

namespace tarnwick::auth::api {

// The account service's answers. Reading is strict: a missing required member, a member of the
// wrong type or malformed JSON makes the answer unreadable; members not listed are ignored, and an
// optional member may be missing or null.

// Sign-in link request.
struct StartResponse {
  std::string message;
};

// Code exchange and token refresh.
struct RefreshResponse {
  std::string access_token;
  std::string refresh_token;
  std::optional<std::string> email;
  std::optional<std::string> name;
  std::optional<std::string> username;
  std::optional<std::string> avatar_url;
};

struct AnonymousSignInResponse {
  std::string access_token;
};

// Device link.
struct LinkResponse {
  bool ok = false;
};

// Account deletion; also the command's result for the pages.
struct DeleteAccountResponse {
  bool ok = false;
  std::optional<std::string> reason;
};
// {"ok": bool, "reason": text or null}, both always present.
nlohmann::json to_json(const DeleteAccountResponse& response);

// Display-name change.
struct ProfileResponse {
  std::string name;
};

// Username change.
struct UsernameResponse {
  std::string username;
};

// Avatar upload and removal.
struct AvatarResponse {
  std::optional<std::string> avatar_url;
};

// The service's copy of the account's words. Every member may be missing and then reads as its
// empty value; present members must have their type (null included).
struct RemoteWords {
  std::vector<std::string> vocabulary;
  // Snippet objects as the words document writes them: "id", "name", "trigger" and "expansion"
  // texts, each required; other members are dropped.
  nlohmann::json snippets = nlohmann::json::array();
  std::string cue;
  int64_t updated_at = 0;
};

// The words push answer: any JSON value; its "updatedAt" counts when it is an integer that fits a
// signed 64-bit value, and is 0 otherwise (missing, null, fractional, text, not an object).
struct WordsPushResponse {
  int64_t updated_at = 0;
};

// Readers, found by argument-dependent lookup. Failures describe what was wrong
// ("missing field `refreshToken`").
std::expected<StartResponse, std::string> read_answer(const nlohmann::json& value,
                                                      std::type_identity<StartResponse>);
std::expected<RefreshResponse, std::string> read_answer(const nlohmann::json& value,
                                                        std::type_identity<RefreshResponse>);
std::expected<AnonymousSignInResponse, std::string> read_answer(
    const nlohmann::json& value, std::type_identity<AnonymousSignInResponse>);
std::expected<LinkResponse, std::string> read_answer(const nlohmann::json& value,
                                                     std::type_identity<LinkResponse>);
std::expected<DeleteAccountResponse, std::string> read_answer(
    const nlohmann::json& value, std::type_identity<DeleteAccountResponse>);
std::expected<ProfileResponse, std::string> read_answer(const nlohmann::json& value,
                                                        std::type_identity<ProfileResponse>);
std::expected<UsernameResponse, std::string> read_answer(const nlohmann::json& value,
                                                         std::type_identity<UsernameResponse>);
std::expected<AvatarResponse, std::string> read_answer(const nlohmann::json& value,
                                                       std::type_identity<AvatarResponse>);
std::expected<RemoteWords, std::string> read_answer(const nlohmann::json& value,
                                                    std::type_identity<RemoteWords>);
std::expected<WordsPushResponse, std::string> read_answer(const nlohmann::json& value,
                                                          std::type_identity<WordsPushResponse>);
// Any JSON value, for callers that drop or pick apart the answer themselves.
std::expected<nlohmann::json, std::string> read_answer(const nlohmann::json& value,
                                                       std::type_identity<nlohmann::json>);

// The whole body parsed as JSON; failures give the client's description: "error reading response
// body: ..." when the body did not arrive whole, "error decoding response body: ..." otherwise.
std::expected<nlohmann::json, std::string> parse_body(const HttpResponse& response);

template <typename T>
std::expected<T, std::string> decode_answer(const HttpResponse& response) {
  auto value = parse_body(response);
  if (!value) return std::unexpected(std::move(value).error());
  auto answer = read_answer(*value, std::type_identity<T>{});
  if (!answer) return std::unexpected("error decoding response body: " + answer.error());
  return answer;
}

// The saved session made from a sign-in or refresh answer: no rotation id, not anonymous.
session::AuthTokens session_from(const RefreshResponse& answer);

}  // namespace tarnwick::auth::api
