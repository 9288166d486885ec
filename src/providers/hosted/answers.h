#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "auth/api.h"
#include "providers/error.h"

namespace tarnwick::providers::hosted {

// The hosted service's answers. A missing "text", a member of the wrong type or malformed JSON
// makes the answer unreadable; other members are ignored; null and missing both mean absent.
struct TranscriptionResponse {
  std::string text;
  std::optional<std::string> language;
};

struct TextResponse {
  std::string text;
  std::optional<std::string> language;
  std::optional<std::string> source_language;
};

// Readers for `auth::api::decode_answer`, found by argument-dependent lookup.
std::expected<TranscriptionResponse, std::string> read_answer(
    const nlohmann::json& value, std::type_identity<TranscriptionResponse>);
std::expected<TextResponse, std::string> read_answer(const nlohmann::json& value,
                                                     std::type_identity<TextResponse>);

// Judges the answer of a hosted request named by `label` ("transcription", "cleanup", ...):
// - no answer: `Request`, "Hosted <label> request failed: <client error>";
// - 401: `ProviderError::unauthorized()`, whatever the body;
// - 200 to 299: the decoded T, or `Response`, "Failed to parse <label> response: <reason>";
// - any other status: `Response`, "Hosted <label> error (<status text>): <body text>".
template <typename T>
error::ProviderResult<T> judge_hosted_answer(const auth::api::HttpResult& sent,
                                             std::string_view label);

}  // namespace tarnwick::providers::hosted
