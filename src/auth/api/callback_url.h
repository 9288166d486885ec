#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::auth::api {

// What the sign-in deep link carries back: the authorization code and the sign-in state.
struct DesktopCallback {
  std::string code;
  std::string state;

  bool operator==(const DesktopCallback&) const = default;
};

// Reads the callback address's query: the last "code" and "state" win, and an "error" ends the
// reading with the service's message. Failures are texts for the user. Pure; thread-safe.
std::expected<DesktopCallback, std::string> parse_callback_url(std::string_view url);

}  // namespace tarnwick::auth::api
