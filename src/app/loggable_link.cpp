/*
 * Reduces a link to what may be logged: the lower-cased scheme, then "//" and the lower-cased host
 * when the link has an authority, then a fixed suffix if anything else is left. A malformed scheme
 * or an odd host is replaced by a marker. The helpers check characters and cut the host out of the
 * authority.
 */
#include "app/loggable_link.h"

#include <algorithm>

namespace tarnwick::deep_link {

namespace {

constexpr std::string_view REDACTED = "<redacted>";

std::string lower_case(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lowered;
}

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool belongs_to_scheme(char c) { return is_ascii_alnum(c) || c == '+' || c == '-' || c == '.'; }

bool belongs_to_host(char c) {
  return is_ascii_alnum(c) || c == '.' || c == '-' || c == '_' || c == '[' || c == ']' || c == ':';
}

// The host of an authority "user:password@host:port": after the last "@", up to the port.
std::string_view host_of(std::string_view authority) {
  // rfind takes the last "@", so a user part that holds "@" is dropped whole: "a@b@host:1" leaves
  // "host:1".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  // For a bracketed IPv6 host the port colon is looked for only after "]", so "[::1]:8080" gives
  // "[::1]". With no port, find gives npos and substr keeps everything.
  const auto port =
      authority.starts_with('[') ? authority.find(':', authority.find(']')) : authority.find(':');
  return authority.substr(0, port);
}

}  // namespace

std::string loggable_link(std::string_view url) {
  constexpr std::string_view REST_REDACTED = " (rest redacted)";
  const auto colon = url.find(':');
  const auto scheme = url.substr(0, colon);
  // A link with no colon, an empty scheme or a scheme character outside letters, digits, "+", "-"
  // and "." is logged only as the marker.
  if (colon == std::string_view::npos || scheme.empty() ||
      !std::ranges::all_of(scheme, belongs_to_scheme)) {
    return std::string(REDACTED);
  }
  std::string logged = lower_case(scheme) + ":";
  auto rest = url.substr(colon + 1);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // The authority ends at the first "/", "?", "#" or backslash, or at the end of the text.
    const auto authority_end = std::min(rest.find_first_of("/?#\\"), rest.size());
    const auto authority = rest.substr(0, authority_end);
    const auto host = host_of(authority);
    if (std::ranges::all_of(host, belongs_to_host)) {
      logged += "//" + lower_case(host);
      if (host.size() == authority.size()) rest.remove_prefix(authority_end);
    } else {
      logged += "//" + std::string(REDACTED);
    }
  }
  if (!rest.empty()) logged += REST_REDACTED;
  return logged;
}

}  // namespace tarnwick::deep_link
