/*
 * Parses update addresses with libcurl's URL API into UpdateUrl, lower-casing scheme and host,
 * filling in the scheme's default port and stripping IPv6 brackets. Those fields then give an
 * origin string for comparing addresses, and a loopback test that lets check_transport allow plain
 * http only to this machine.
 */
#include "updates/update_url.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace tarnwick::updates {

namespace {

// Deleters that release the libcurl handle, and each string libcurl hands out, on every return
// path.
struct UrlCloser {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
struct TextCloser {
  void operator()(char* text) const noexcept { curl_free(text); }
};

// An absent part or a libcurl failure gives "", so callers see absence as an empty field rather
// than as an error.
std::string part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, flags) != CURLUE_OK) return {};
  std::unique_ptr<char, TextCloser> owned(raw);
  return std::string(raw);
}

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::string UpdateUrl::origin() const {
  const bool v6 = host.find(':') != std::string::npos;
  return fmt::format("{}://{}{}{}:{}", scheme, v6 ? "[" : "", host, v6 ? "]" : "", port);
}

bool UpdateUrl::is_loopback() const {
  // Only what cannot be anything but this machine: a name such as "127.evil.example" is resolved
  // by whoever answers for it.
  if (host == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::expected<UpdateUrl, std::string> parse_update_url(std::string_view text) {
  std::unique_ptr<CURLU, UrlCloser> url(curl_url());
  if (!url) return std::unexpected(std::string("out of memory"));
  const std::string owned(text);
  if (const auto code = curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0);
      code != CURLUE_OK) {
    return std::unexpected(std::string(curl_url_strerror(code)));
  }
  UpdateUrl parsed{.text = owned,
                   .scheme = lower(part(url.get(), CURLUPART_SCHEME)),
                   .host = lower(part(url.get(), CURLUPART_HOST)),
                   .port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  // libcurl gives IPv6 hosts in brackets; they are removed so inet_pton accepts the host and
  // origin adds them back exactly once.
  if (parsed.host.size() > 2 && parsed.host.front() == '[') {
    parsed.host = parsed.host.substr(1, parsed.host.size() - 2);
  }
  if (parsed.scheme != "https" && parsed.scheme != "http") {
    return std::unexpected(fmt::format("unsupported scheme `{}`", parsed.scheme));
  }
  if (parsed.host.empty()) return std::unexpected(std::string("no host"));
  return parsed;
}

std::expected<void, std::string> check_transport(const UpdateUrl& url) {
  if (url.scheme == "https" || url.is_loopback()) return {};
  return std::unexpected(fmt::format("update addresses must use https: {}", url.text));
}

}  // namespace tarnwick::updates
