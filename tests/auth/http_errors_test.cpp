/*
 * Checks status_text, which prints a status code with its standard reason phrase, or with
 * "<unknown status code>" when the code has none. It also checks map_api_http_error, which builds
 * the user-facing message for a failed API call. A 401 maps to the fixed session-expired text; any
 * other status gives "context (status text): body", with the body unchanged even when it is empty.
 */
#include "auth/api/http_errors.h"

#include <gtest/gtest.h>

namespace tarnwick::auth::api {
namespace {

// 299 and 599 lie inside known classes but have no registered phrase, so they get the unknown
// marker.
TEST(StatusTextTest, NumberAndStandardReasonPhrase) {
  const struct {
    int status;
    const char* text;
  } cases[] = {
      {200, "200 OK"},
      {401, "401 Unauthorized"},
      {409, "409 Conflict"},
      {422, "422 Unprocessable Entity"},
      {429, "429 Too Many Requests"},
      {500, "500 Internal Server Error"},
      {503, "503 Service Unavailable"},
      {299, "299 <unknown status code>"},
      {599, "599 <unknown status code>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(status_text(c.status), c.text);
  }
}

// Both the context and the bad-token body are dropped from the message.
TEST(MapApiHttpErrorTest, UnauthorizedIgnoresContextAndBody) {
  EXPECT_EQ(map_api_http_error("Could not update your name", 401, R"({"error":"bad token"})"),
            "Session expired. Please sign in again.");
}

TEST(MapApiHttpErrorTest, OtherStatusesCarryContextStatusAndBodyUnchanged) {
  EXPECT_EQ(map_api_http_error("Could not update your name", 409, R"({"error": "conflict"})"),
            R"(Could not update your name (409 Conflict): {"error": "conflict"})");
  EXPECT_EQ(map_api_http_error("Could not refresh sign-in", 503, "down"),
            "Could not refresh sign-in (503 Service Unavailable): down");
  EXPECT_EQ(map_api_http_error("Device link failed", 500, ""),
            "Device link failed (500 Internal Server Error): ");
  EXPECT_EQ(map_api_http_error("Anonymous sign-in failed", 299, "odd"),
            "Anonymous sign-in failed (299 <unknown status code>): odd");
}

}  // namespace
}  // namespace tarnwick::auth::api
