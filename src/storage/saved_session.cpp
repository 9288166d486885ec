/*
 * Converts the saved session between AuthTokens and JSON. to_json writes the keys in a fixed
 * order, leaves "refreshRotationId" out when absent and writes null for the other absent texts.
 * auth_tokens_from_json takes either an object, where keys are looked up by name, or an array,
 * where values are read by position in KEYS order. Both forms feed read_fields through an accessor
 * that yields a shared null for anything missing, so the checks on each field live in one place.
 * Failures come back as message text.
 */
#include "storage/saved_session.h"

#include <fmt/format.h>

#include <array>

#include "base/json_args.h"

namespace tarnwick::storage::saved_session {

namespace {

// The indices are fixed: 0 is the access token, 1 to 6 follow the order of read_fields' texts
// array, and 7 is anonymous. The array form depends on this order.
constexpr std::array<const char*, 8> KEYS = {"accessToken", "refreshToken", "refreshRotationId",
                                             "userEmail",   "userName",     "username",
                                             "avatarUrl",   "anonymous"};

// Null gives none and a string gives its text. Anything else, such as a number, gives a type
// error.
std::expected<std::optional<std::string>, std::string> optional_text(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return std::unexpected(json_args::invalid_type(value, "a string"));
  return std::optional<std::string>(value.get<std::string>());
}

// Reads the eight fields from `at(i)`, which gives null for a field that is missing.
template <typename At>
std::expected<AuthTokens, std::string> read_fields(At at) {
  AuthTokens tokens;
  const nlohmann::json& access = at(0);
  // A null is refused here too. An array whose first element is null fails, as does an object
  // holding "accessToken": null.
  if (!access.is_string()) return std::unexpected(json_args::invalid_type(access, "a string"));
  tokens.access_token = access.get<std::string>();
  std::optional<std::string>* texts[] = {&tokens.refresh_token, &tokens.refresh_rotation_id,
                                         &tokens.user_email,    &tokens.user_name,
                                         &tokens.username,      &tokens.avatar_url};
  // Index i + 1 maps texts[0] to KEYS[1] through texts[5] to KEYS[6].
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    auto text = optional_text(at(i + 1));
    if (!text) return std::unexpected(text.error());
    *texts[i] = std::move(*text);
  }
  const nlohmann::json& anonymous = at(7);
  // A missing or null flag keeps the default false.
  if (!anonymous.is_null()) {
    if (!anonymous.is_boolean())
      return std::unexpected(json_args::invalid_type(anonymous, "a boolean"));
    tokens.anonymous = anonymous.get<bool>();
  }
  return tokens;
}

}  // namespace

nlohmann::ordered_json to_json(const AuthTokens& tokens) {
  auto text = [](const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json out;
  out["accessToken"] = tokens.access_token;
  out["refreshToken"] = text(tokens.refresh_token);
  // This key is omitted when absent, while the other absent texts are written as null.
  if (tokens.refresh_rotation_id) out["refreshRotationId"] = *tokens.refresh_rotation_id;
  out["userEmail"] = text(tokens.user_email);
  out["userName"] = text(tokens.user_name);
  out["username"] = text(tokens.username);
  out["avatarUrl"] = text(tokens.avatar_url);
  out["anonymous"] = tokens.anonymous;
  return out;
}

std::expected<AuthTokens, std::string> auth_tokens_from_json(const nlohmann::json& value) {
  // Static, so the reference the accessor returns stays valid after the lambda returns.
  static const nlohmann::json NONE = nullptr;
  if (value.is_object()) {
    if (!value.contains(KEYS[0]))
      return std::unexpected(std::string("missing field `accessToken`"));
    return read_fields([&](std::size_t i) -> const nlohmann::json& {
      const auto it = value.find(KEYS[i]);
      return it == value.end() ? NONE : *it;
    });
  }
  if (value.is_array()) {
    // A three-element array reads indices 3 to 7 as null, so those texts stay none and anonymous
    // stays false. Empty arrays and arrays of nine or more elements are refused.
    if (value.empty() || value.size() > KEYS.size()) {
      return std::unexpected(fmt::format(
          "invalid length {}, expected struct AuthTokens with at most 8 elements", value.size()));
    }
    return read_fields(
        [&](std::size_t i) -> const nlohmann::json& { return i < value.size() ? value[i] : NONE; });
  }
  return std::unexpected(json_args::invalid_type(value, "struct AuthTokens"));
}

}  // namespace tarnwick::storage::saved_session
