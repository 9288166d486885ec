/*
 * Makes PKCE secrets from random bytes and S256 challenges, both as unpadded base64url.
 */
#include "auth/api/pkce.h"

#include <algorithm>
#include <array>

#include "crypto/base64.h"
#include "crypto/digest.h"

namespace tarnwick::auth::api::pkce {

std::string new_secret() {
  std::array<unsigned char, 32> bytes{};
  const auto first = crypto::random_uuid_v4_bytes();
  const auto second = crypto::random_uuid_v4_bytes();
  std::copy(first.begin(), first.end(), bytes.begin());
  // The second UUID fills bytes 16 to 31, after the first UUID's bytes.
  std::copy(second.begin(), second.end(), bytes.begin() + first.size());
  // 32 bytes are 256 bits; at 6 bits per character that needs 43 characters, with no padding.
  return crypto::base64::encode_url_safe_unpadded(bytes);
}

std::string code_challenge(std::string_view verifier) {
  return crypto::base64::encode_url_safe_unpadded(crypto::sha256(verifier));
}

}  // namespace tarnwick::auth::api::pkce
