#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::storage::saved_session {

// The saved session. Written as compact JSON with the keys in declaration order;
// "refreshRotationId" is left out when absent, the other absent texts are null.
struct AuthTokens {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::string> refresh_rotation_id;
  std::optional<std::string> user_email;
  std::optional<std::string> user_name;
  std::optional<std::string> username;
  std::optional<std::string> avatar_url;
  bool anonymous = false;

  bool operator==(const AuthTokens&) const = default;
};

nlohmann::ordered_json to_json(const AuthTokens& tokens);
// Only "accessToken" is required; unknown keys are ignored. An array holds the values in key
// order (the legacy settings-store form). Failures give the JSON reader's message.
std::expected<AuthTokens, std::string> auth_tokens_from_json(const nlohmann::json& value);

// The development sentinel: a local session that is never renewed and never a real account.
inline constexpr std::string_view DEV_PLACEHOLDER_TOKEN = "qa-offline-ticket";

}  // namespace tarnwick::storage::saved_session
