#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::updates {

// An absolute http(s) address, as the updater reaches manifests and packages.
struct UpdateUrl {
  std::string text;    // as given
  std::string scheme;  // lower case
  std::string host;    // lower case; IPv6 without brackets
  std::string port;    // explicit or the scheme's default

  // "scheme://host:port": what a bearer token is bound to.
  std::string origin() const;
  // "localhost" and the literal loopback addresses (127.0.0.0/8, ::1); never a name.
  bool is_loopback() const;
};

// Parses an absolute address; the failure is the parser's description.
[[nodiscard]] std::expected<UpdateUrl, std::string> parse_update_url(std::string_view text);

// Updates travel over HTTPS only; plain HTTP is allowed to this machine's loopback alone, where
// the local test hosts live.
[[nodiscard]] std::expected<void, std::string> check_transport(const UpdateUrl& url);

}  // namespace tarnwick::updates
