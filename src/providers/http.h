#pragma once

#include <string>

#include "auth/api.h"

namespace tarnwick::providers::http {

// A failed answer as messages show it.
struct ErrorResponseBody {
  int status = 0;
  // The whole body as UTF-8, each invalid sequence replaced by U+FFFD; empty when the body could
  // not be read. Neither trimmed nor shortened.
  std::string text;
};

// Never fails.
ErrorResponseBody error_response_body(const auth::api::HttpResponse& response);

}  // namespace tarnwick::providers::http
