/*
 * Validates an absolute URL along the WHATWG steps only as far as needed to reject what a browser
 * would reject, and keeps just the scheme and query. parse_absolute strips the input, finds the
 * scheme, and skips to the authority. It checks the authority through check_authority, check_host
 * and check_port, then cuts the query out from before any fragment. form_pairs and percent_decode
 * decode query strings, and check_host also runs percent_decode on special hosts. No state is
 * shared; each function works only on its arguments.
 */
#include "text/url.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "text/unicode.h"

namespace tarnwick::text::url {

namespace {

// Only these schemes are special here. Any other scheme, such as file or mailto, takes the
// non-special path, which needs "//" before an authority.
constexpr std::array<std::string_view, 5> SPECIAL_SCHEMES_WITH_HOST = {"ftp", "http", "https", "ws",
                                                                       "wss"};

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

int hex_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  // Only reached for a hex letter: OR-ing with 0x20 lower-cases it, so 'B' and 'b' both give 11.
  return (c | 0x20) - 'a' + 10;
}

// Leading and trailing C0 controls and spaces go, and so does every tab and line break.
std::string strip(std::string_view text) {
  while (!text.empty() && is_c0_control_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_control_or_space(text.back())) text.remove_suffix(1);
  std::string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out),
               [](char c) { return c != '\t' && c != '\n' && c != '\r'; });
  return out;
}

std::optional<std::size_t> scheme_end(std::string_view text) {
  if (text.empty() || !is_ascii_alpha(text.front())) return std::nullopt;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i;
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool is_forbidden_host_code_point(char c) {
  using namespace std::string_view_literals;
  // The leading NUL belongs to the set: the sv literal keeps the embedded null, which a plain C
  // string would end at.
  static constexpr std::string_view FORBIDDEN = "\0\t\n\r #/:<>?@[\\]^|"sv;
  return FORBIDDEN.find(c) != std::string_view::npos;
}

bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

std::expected<void, std::string> check_port(std::string_view port) {
  if (port.empty()) return {};
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  // A sign, a trailing non-digit such as in "80a", or a value above 65535 fails. An empty port was
  // already accepted above.
  if (error != std::errc() || end != port.data() + port.size() || value > 65535) {
    return std::unexpected(std::string("invalid port number"));
  }
  return {};
}

std::expected<void, std::string> check_host(std::string_view host, bool special) {
  if (host.starts_with('[')) {
    // Only the characters between the brackets are checked: hex digits, colons and dots. So
    // "[::1]" passes, but "[]" and "[g::]" fail; the address itself is not parsed.
    const bool well_formed = host.size() > 2 && host.ends_with(']') &&
                             std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
                               return is_ascii_hex(c) || c == ':' || c == '.';
                             });
    if (!well_formed) return std::unexpected(std::string("invalid IPv6 address"));
    return {};
  }
  if (special) {
    if (host.empty()) return std::unexpected(std::string("empty host"));
    // Decoded first so that an escaped forbidden character is caught too: "a%2Fb" decodes to "a/b"
    // and fails on '/'.
    const auto domain = percent_decode(host);
    if (std::any_of(domain.begin(), domain.end(), is_forbidden_domain_code_point)) {
      return std::unexpected(std::string("invalid domain character"));
    }
    return {};
  }
  if (std::any_of(host.begin(), host.end(), is_forbidden_host_code_point)) {
    return std::unexpected(std::string("invalid domain character"));
  }
  return {};
}

// Checks "userinfo@host:port"; the last "@" ends the user info, the first ":" outside brackets
// starts the port.
std::expected<void, std::string> check_authority(std::string_view authority, bool special) {
  // Cutting at the last '@' lets the user info itself contain '@'.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::size_t port_start = std::string_view::npos;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    // With nothing after ']' there is no port, and anything after it other than ':' is rejected.
    // An unclosed '[' leaves the whole text as the host, for check_host to reject.
    if (close != std::string_view::npos && close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return std::unexpected(std::string("invalid IPv6 address"));
      port_start = close + 1;
    }
  } else {
    port_start = authority.find(':');
  }
  const auto host = authority.substr(0, port_start);
  if (auto checked = check_host(host, special); !checked) return checked;
  if (port_start == std::string_view::npos) return {};
  return check_port(authority.substr(port_start + 1));
}

}  // namespace

std::expected<AbsoluteUrl, std::string> parse_absolute(std::string_view text) {
  const std::string input = strip(text);
  const auto colon = scheme_end(input);
  if (!colon) return std::unexpected(std::string("relative URL without a base"));
  AbsoluteUrl url;
  url.scheme = text::unicode::to_lower(std::string_view(input).substr(0, *colon));
  std::string_view rest = std::string_view(input).substr(*colon + 1);

  const bool special = std::find(SPECIAL_SCHEMES_WITH_HOST.begin(), SPECIAL_SCHEMES_WITH_HOST.end(),
                                 url.scheme) != SPECIAL_SCHEMES_WITH_HOST.end();
  // Special schemes treat "\" like "/" and any run of slashes as the start of the authority.
  const std::string_view separators = special ? "/\\?#" : "/?#";
  bool has_authority = false;
  if (special) {
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    has_authority = true;
  } else if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    has_authority = true;
  }
  if (has_authority) {
    // The authority runs to the first path, query or fragment separator, or to the end.
    const auto authority_end = std::min(rest.find_first_of(separators), rest.size());
    if (auto checked = check_authority(rest.substr(0, authority_end), special); !checked) {
      return std::unexpected(checked.error());
    }
    rest.remove_prefix(authority_end);
  }

  const auto fragment = rest.find('#');
  const auto before_fragment = rest.substr(0, fragment);
  // The query is searched for only before '#', so a '?' inside the fragment never starts one:
  // "a:b?x#y?z" gives the query "x".
  if (const auto question = before_fragment.find('?'); question != std::string_view::npos) {
    url.query = std::string(before_fragment.substr(question + 1));
  }
  return url;
}

std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view query) {
  auto decode = [](std::string_view part) {
    std::string spaced(part);
    // '+' becomes a space before percent-decoding, so an escaped "%2B" stays a literal plus:
    // "a+b=%2B" gives ("a b", "+").
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return text::unicode::from_utf8_lossy(percent_decode(spaced));
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto sequence = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty sequences, from "&&" or a leading '&', are skipped rather than giving an empty pair.
    if (sequence.empty()) continue;
    const auto equals = sequence.find('=');
    const auto name = sequence.substr(0, equals);
    const auto value =
        equals == std::string_view::npos ? std::string_view() : sequence.substr(equals + 1);
    pairs.emplace_back(decode(name), decode(value));
  }
  return pairs;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' is decoded only when two hex digits follow it; "%4" and "%zz" are copied as they are.
    if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex(text[i + 1]) &&
        is_ascii_hex(text[i + 2])) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace tarnwick::text::url
