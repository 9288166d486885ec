#pragma once

#include <sodium.h>

#include <nlohmann/json.hpp>
#include <string>

namespace tarnwick::testing {

// An unsigned token whose payload segment is `claims`, base64url without padding.
inline std::string make_jwt(const nlohmann::json& claims) {
  const std::string payload = claims.dump();
  std::string encoded(
      sodium_base64_ENCODED_LEN(payload.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(),
                    reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  encoded.resize(encoded.find('\0'));
  return "eyJhbGciOiJIUzI1NiJ9." + encoded + ".c2lnbmF0dXJl";
}

}  // namespace tarnwick::testing
