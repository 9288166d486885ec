/*
 * Pushes and pulls the words document at one endpoint with a bearer token. Both share
 * judge_words_answer, which turns a transport failure, a non-2xx status or an undecodable body
 * into a Sync error and otherwise returns the decoded answer.
 */
#include "auth/api/words_transfer.h"

#include <fmt/format.h>

#include "auth/api/base_address.h"
#include "auth/api/http_errors.h"

namespace tarnwick::auth::api {

namespace {

using error::AppError;

constexpr std::string_view WORDS_PATH = "/v1/me/words";

// `failed` prefixes only the status case: a 500 on push gives "words push failed (<status text>)",
// while transport and decoding errors keep their own text.
template <typename T>
error::AppResult<T> judge_words_answer(const HttpResult& sent, std::string_view failed) {
  if (!sent) return std::unexpected(AppError::sync(sent.error().message));
  if (!sent->is_success()) {
    return std::unexpected(
        AppError::sync(fmt::format("{} ({})", failed, status_text(sent->status))));
  }
  auto answer = decode_answer<T>(*sent);
  if (!answer) return std::unexpected(AppError::sync(std::move(answer).error()));
  return std::move(*answer);
}

}  // namespace

error::AppResult<int64_t> push_words(const ApiClient& client, std::string_view api_base,
                                     std::string_view access_token, const WordsUpload& words) {
  HttpRequest request;
  request.method = Method::Put;
  request.url = endpoint_url(api_base, WORDS_PATH);
  add_bearer(request, access_token);
  // Only the push carries the analytics opt-out; the pull below never adds it.
  add_analytics_opt_out(request);
  request.body = nlohmann::json{
      {"cue", words.cue}, {"snippets", words.snippets}, {"vocabulary", words.vocabulary}};
  auto answer = judge_words_answer<WordsPushResponse>(client.send(request), "words push failed");
  if (!answer) return std::unexpected(std::move(answer).error());
  // Only the timestamp leaves this function; the rest of the push answer is dropped.
  return answer->updated_at;
}

error::AppResult<RemoteWords> pull_words(const ApiClient& client, std::string_view api_base,
                                         std::string_view access_token) {
  HttpRequest request;
  request.method = Method::Get;
  request.url = endpoint_url(api_base, WORDS_PATH);
  add_bearer(request, access_token);
  return judge_words_answer<RemoteWords>(client.send(request), "words pull failed");
}

}  // namespace tarnwick::auth::api
