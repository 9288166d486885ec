#pragma once

#include <string>
#include <string_view>

namespace tarnwick::auth::api::pkce {

// The proof key of the e-mail link sign-in (RFC 7636, method S256). Thread-safe.

// 32 random bytes (two fresh version-4 UUIDs) as unpadded base64url: always 43 characters from
// A-Z, a-z, 0-9, "-" and "_". Serves as the code verifier and, made separately, as the state.
std::string new_secret();

// The S256 challenge of `verifier`: SHA-256 of its ASCII characters as unpadded base64url.
std::string code_challenge(std::string_view verifier);

}  // namespace tarnwick::auth::api::pkce
