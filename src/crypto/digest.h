#pragma once

#include <string>
#include <string_view>

namespace tarnwick::crypto {

// Lower-case hexadecimal SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);
// A new random version-4 UUID, hyphenated lower case.
std::string random_uuid_v4();

}  // namespace tarnwick::crypto
