/*
 * Table-driven checks of parse_callback_url, which turns a desktop sign-in callback URL into
 * either a DesktopCallback holding the code and state or an error message. Each test builds a list
 * of Case rows and passes it to expect_all, which compares the whole std::expected result, so both
 * the success value and the exact failure text are pinned. The rows cover query decoding, missing
 * parameters, a service error that overrides a code, and input the URL parser rejects.
 */
#include "auth/api/callback_url.h"

#include <gtest/gtest.h>

namespace tarnwick::auth::api {
namespace {

// One input URL and the exact result the parser must give for it, whether success or failure.
struct Case {
  std::string url;
  std::expected<DesktopCallback, std::string> expected;
};

// Wraps a message as the failure branch, so a Case row can sit next to DesktopCallback successes
// in the same list.
std::expected<DesktopCallback, std::string> failure(std::string message) {
  return std::unexpected(message);
}

void expect_all(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // Labels any mismatch with its URL, so a failing row in a long table can be found.
    SCOPED_TRACE(c.url);
    EXPECT_EQ(parse_callback_url(c.url), c.expected);
  }
}

// The last repeated code wins and the fragment is ignored. "+" reads as a space, and percent
// escapes decode as UTF-8, with an invalid byte such as %FF becoming U+FFFD. Empty pairs from "&&"
// are skipped, and surrounding whitespace is trimmed. An https URL is read the same way as the
// app's own scheme.
TEST(CallbackUrl, ReadsCodeAndStateFromTheQuery) {
  expect_all({
      {"tarnwick://auth/callback?code=abc&state=xyz", DesktopCallback{"abc", "xyz"}},
      {"tarnwick://auth/callback?code=first&state=s&code=second", DesktopCallback{"second", "s"}},
      {"tarnwick://auth/callback?code=&state=s", DesktopCallback{"", "s"}},
      {"tarnwick://auth/callback?code=a%2Bb+c&state=%E2%9C%93&other=1#code=frag",
       DesktopCallback{"a+b c", "\u2713"}},
      {"tarnwick:auth/callback?state=s&&code=c", DesktopCallback{"c", "s"}},
      {"tarnwick://auth/callback?code=%FF&state=s", DesktopCallback{"\uFFFD", "s"}},
      {"  https://example.com/auth/callback?code=c&state=s\n", DesktopCallback{"c", "s"}},
  });
}

// Names match case-sensitively, so "Code" counts as missing, and the code is checked before the
// state. A key without "=" counts as present with an empty value, so the last row succeeds with an
// empty code and state.
TEST(CallbackUrl, MissingPartsAreNamed) {
  expect_all({
      {"tarnwick://auth/callback", failure("Missing authorization code.")},
      {"tarnwick://auth/callback?Code=c&state=s", failure("Missing authorization code.")},
      {"tarnwick://auth/callback?code=c", failure("Missing sign-in state.")},
      {"tarnwick://auth/callback?code&state", DesktopCallback{"", ""}},
  });
}

// An error parameter wins over a valid code and state, wherever it appears. A doubly escaped
// "%2520" comes out as a space, while "100%25" and "bad%25FFbyte" keep a literal "%". A blank
// error falls back to the generic message. Line breaks and U+2028 become spaces, and markup stays
// as text.
TEST(CallbackUrl, ServiceErrorWinsAndReadsAsPlainText) {
  // Worked example: 195 ASCII characters plus six é make 201 characters, and the expected text
  // keeps 200. The 199 x plus " y" row is also cut at 200 characters, and the trailing space is
  // trimmed away, leaving 199.
  const std::string long_error = std::string(195, 'x') + "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";
  expect_all({
      {"tarnwick://auth/callback?code=c&state=s&error=Link+expired", failure("Link expired")},
      {"tarnwick://auth/callback?error=Link%20expired&code=c&state=s", failure("Link expired")},
      {"tarnwick://auth/callback?error=Link%2520expired", failure("Link expired")},
      {"tarnwick://auth/callback?error=100%25+sure", failure("100% sure")},
      {"tarnwick://auth/callback?error=bad%25FFbyte", failure("bad%FFbyte")},
      {"tarnwick://auth/callback?error=", failure("Sign-in failed. Please request a new link.")},
      {"tarnwick://auth/callback?error=+%20+",
       failure("Sign-in failed. Please request a new link.")},
      {"tarnwick://auth/callback?error=" + long_error,
       failure(std::string(195, 'x') + "\u00e9\u00e9\u00e9\u00e9\u00e9")},
      {"tarnwick://auth/callback?error=" + std::string(199, 'x') + "+y",
       failure(std::string(199, 'x'))},
      // A crafted link cannot break lines of logs or of the notice; markup stays text.
      {"tarnwick://auth/callback?error=Denied%0AFAKE+LOG+LINE%E2%80%A8%3Cb%3E%7B%7D%3C%2Fb%3E",
       failure("Denied FAKE LOG LINE <b>{}</b>")},
  });
}

// Every failure is "Invalid callback URL: " plus the URL parser's reason. Empty text, a bare path
// and a scheme starting with a digit all count as relative. An https URL needs a non-empty host
// and a port no larger than 65535.
TEST(CallbackUrl, TextThatIsNotAnAbsoluteUrlIsRefused) {
  expect_all({
      {"not a url", failure("Invalid callback URL: relative URL without a base")},
      {"", failure("Invalid callback URL: relative URL without a base")},
      {"/auth/callback?code=c&state=s",
       failure("Invalid callback URL: relative URL without a base")},
      {"1tarnwick://auth/callback?code=c&state=s",
       failure("Invalid callback URL: relative URL without a base")},
      {"https://?code=c&state=s", failure("Invalid callback URL: empty host")},
      {"https://host:99999/?code=c&state=s", failure("Invalid callback URL: invalid port number")},
      {"https://ho%00st/?code=c&state=s",
       failure("Invalid callback URL: invalid domain character")},
      {"tarnwick://au th/callback?code=c&state=s",
       failure("Invalid callback URL: invalid domain character")},
      {"tarnwick://[zz]/callback?code=c&state=s",
       failure("Invalid callback URL: invalid IPv6 address")},
  });
}

}  // namespace
}  // namespace tarnwick::auth::api
