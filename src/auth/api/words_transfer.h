#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "auth/api.h"
#include "auth/api/answers.h"
#include "base/error.h"

namespace tarnwick::auth::api {

// The local words document's content as a push sends it.
struct WordsUpload {
  std::vector<std::string> vocabulary;
  nlohmann::json snippets = nlohmann::json::array();  // snippet objects
  std::string cue;
};

// The words sync's two requests, sent once with "Authorization: Bearer <token>"; a 401 gets no
// special treatment. Failures are `Sync` errors: the client's error text, "words push failed
// (<status>)" or "words pull failed (<status>)", or the client's decoding error text.

// PUT "/v1/me/words" {"cue", "snippets", "vocabulary"}, with the analytics opt-out header while
// analytics is off. Gives the answer's "updatedAt" (0 when unusable).
error::AppResult<int64_t> push_words(const ApiClient& client, std::string_view api_base,
                                     std::string_view access_token, const WordsUpload& words);

// GET "/v1/me/words", never with the analytics header. Gives the service's copy.
error::AppResult<RemoteWords> pull_words(const ApiClient& client, std::string_view api_base,
                                         std::string_view access_token);

}  // namespace tarnwick::auth::api
