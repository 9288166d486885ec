#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::text::url {

// What callers read of an absolute URL.
struct AbsoluteUrl {
  std::string scheme;                // lower case
  std::optional<std::string> query;  // without "?" and fragment; none without "?"
};

// Parses `text` as an absolute URL the way browsers do (WHATWG): surrounding spaces and control
// characters and inner tabs and line breaks are dropped; a scheme is required; special schemes
// (http, https, ws, wss, ftp) need a host; hosts and ports must be well-formed. International
// domain names are not validated. Failures give the parser's description, such as
// "relative URL without a base".
std::expected<AbsoluteUrl, std::string> parse_absolute(std::string_view text);

// The application/x-www-form-urlencoded pairs of a query, in order: "+" reads as a space, percent
// escapes are decoded and ill-formed UTF-8 becomes U+FFFD. A name without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view query);

// Decodes every "%" followed by two hex digits into its byte; anything else stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace tarnwick::text::url
