#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tarnwick::crypto {

// The SHA-256 digest of `bytes`.
std::array<unsigned char, 32> sha256(std::string_view bytes);
// Lower-case hexadecimal SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);
// The 16 bytes of a new random version-4 UUID (random bits from the system's entropy source).
std::array<unsigned char, 16> random_uuid_v4_bytes();
// A new random version-4 UUID, hyphenated lower case.
std::string random_uuid_v4();

}  // namespace tarnwick::crypto
