/*
 * Reads one claim of an access token without checking it: payload_segment cuts out the part after
 * the first dot, decode_base64url turns it into bytes with libsodium's URL-safe unpadded variant,
 * and read_claim parses those bytes as JSON and looks the name up.
 */
#include "auth/token_claims.h"

#include <sodium.h>

#include <string>
#include <vector>

#include "base/json_input.h"

namespace tarnwick::auth::token_claims {

namespace {

// With no dot there is no payload; with one dot the payload runs to the end. For example, "a.b"
// and "a.b.c" both give "b".
std::optional<std::string_view> payload_segment(std::string_view token) {
  const auto first_dot = token.find('.');
  if (first_dot == std::string_view::npos) return std::nullopt;
  const auto rest = token.substr(first_dot + 1);
  return rest.substr(0, rest.find('.'));
}

// Strict: padding, other alphabets and non-zero trailing bits are all refused.
std::optional<std::string> decode_base64url(std::string_view text) {
  // Three bytes per four characters, plus one, is enough for unpadded input. For example, 22
  // characters decode to 16 bytes, and the buffer has 17.
  std::vector<unsigned char> bytes(text.size() * 3 / 4 + 1);
  std::size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), /*ignore=*/nullptr,
                        &length, /*b64_end=*/nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

}  // namespace

std::optional<nlohmann::json> read_claim(std::string_view access_token, std::string_view name) {
  const auto segment = payload_segment(access_token);
  if (!segment) return std::nullopt;
  const auto payload = decode_base64url(*segment);
  if (!payload) return std::nullopt;
  const auto claims = json_input::parse(*payload);
  if (!claims || !claims->is_object()) return std::nullopt;
  const auto claim = claims->find(name);
  if (claim == claims->end()) return std::nullopt;
  return *claim;
}

}  // namespace tarnwick::auth::token_claims
