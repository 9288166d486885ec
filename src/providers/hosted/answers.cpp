/*
 * Turns a hosted HTTP result into a provider result. judge_hosted_answer sorts a transport
 * failure, a 401, other error statuses and success. On success it decodes the JSON through the
 * read_answer overloads, which check the object's shape with small field readers. A field reader's
 * error is a short string that ends up in the "Failed to parse" message. Only the two answer types
 * instantiated at the end can be judged.
 */
#include "providers/hosted/answers.h"

#include <fmt/format.h>

#include "auth/api/answers.h"
#include "auth/api/http_errors.h"
#include "base/try.h"
#include "providers/http.h"

namespace tarnwick::providers::hosted {

namespace {

using nlohmann::json;

template <typename T>
using Read = std::expected<T, std::string>;

Read<void> expect_object(const json& value) {
  if (!value.is_object()) return std::unexpected(std::string("expected a JSON object"));
  return {};
}

Read<std::string> required_string(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::unexpected(fmt::format("missing field `{}`", key));
  if (!found->is_string()) {
    return std::unexpected(fmt::format("invalid type for field `{}`: expected a string", key));
  }
  return found->get<std::string>();
}

// Missing and explicit null both give nullopt; any other non-string, such as a number, is an error
// rather than being ignored.
Read<std::optional<std::string>> optional_string(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) {
    return std::unexpected(
        fmt::format("invalid type for field `{}`: expected a string or null", key));
  }
  return found->get<std::string>();
}

}  // namespace

Read<TranscriptionResponse> read_answer(const json& value,
                                        std::type_identity<TranscriptionResponse>) {
  TRY_VOID(expect_object(value));
  TranscriptionResponse answer;
  answer.text = TRY(required_string(value, "text"));
  answer.language = TRY(optional_string(value, "language"));
  return answer;
}

Read<TextResponse> read_answer(const json& value, std::type_identity<TextResponse>) {
  TRY_VOID(expect_object(value));
  TextResponse answer;
  answer.text = TRY(required_string(value, "text"));
  answer.language = TRY(optional_string(value, "language"));
  answer.source_language = TRY(optional_string(value, "sourceLanguage"));
  return answer;
}

template <typename T>
error::ProviderResult<T> judge_hosted_answer(const auth::api::HttpResult& sent,
                                             std::string_view label) {
  using error::ProviderError;
  if (!sent) {
    return std::unexpected(ProviderError::request(
        fmt::format("Hosted {} request failed: {}", label, sent.error().message)));
  }
  // Checked ahead of the generic error branch, so a 401 never shows its body but always carries
  // the session-expired message callers look for.
  if (sent->status == 401) return std::unexpected(ProviderError::unauthorized());
  if (!sent->is_success()) {
    const auto failed = http::error_response_body(*sent);
    return std::unexpected(ProviderError::response(fmt::format(
        "Hosted {} error ({}): {}", label, auth::api::status_text(failed.status), failed.text)));
  }
  // Reached only for a success status; a body that is not JSON, or that read_answer refuses,
  // becomes a Response error naming the reason.
  auto answer = auth::api::decode_answer<T>(*sent);
  if (!answer) {
    return std::unexpected(ProviderError::response(
        fmt::format("Failed to parse {} response: {}", label, answer.error())));
  }
  return std::move(*answer);
}

// The template body exists only here, so these explicit instantiations are what other translation
// units link against.
template error::ProviderResult<TranscriptionResponse> judge_hosted_answer(
    const auth::api::HttpResult&, std::string_view);
template error::ProviderResult<TextResponse> judge_hosted_answer(const auth::api::HttpResult&,
                                                                 std::string_view);

}  // namespace tarnwick::providers::hosted
