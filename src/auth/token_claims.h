#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tarnwick::auth::token_claims {

// The claim `name` of an access token's payload: the text between its first and second "."
// decoded as unpadded base64url and read as a JSON object. The signature is never verified, so
// a claim may inform what the pages show or when to renew, never a trust decision.
// None when any step fails or the claim is absent.
std::optional<nlohmann::json> read_claim(std::string_view access_token, std::string_view name);

}  // namespace tarnwick::auth::token_claims
