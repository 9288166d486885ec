/*
 * Captures an error answer's status, with its body text made valid UTF-8 for messages.
 */
#include "providers/http.h"

#include "text/unicode.h"

namespace tarnwick::providers::http {

ErrorResponseBody error_response_body(const auth::api::HttpResponse& response) {
  return {.status = response.status, .text = text::unicode::from_utf8_lossy(response.body_text())};
}

}  // namespace tarnwick::providers::http
