#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tarnwick::testing {

// Unpadded base64url, as JWT segments are written.
std::string base64url(std::string_view bytes);

// A JWT-shaped token: base64url header "." base64url `payload` "." a signature segment that is
// never checked (unique per call).
std::string make_jwt(const nlohmann::json& payload);

// The S256 code challenge of RFC 7636 for `verifier`.
std::string s256_challenge(std::string_view verifier);

}  // namespace tarnwick::testing
