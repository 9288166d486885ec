/*
 * Hashes with OpenSSL's one-shot SHA-256 and draws UUID bytes from its random generator, writing
 * both as lower-case hex through one shared digit table.
 */
#include "crypto/digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace tarnwick::crypto {

namespace {
constexpr char HEX[] = "0123456789abcdef";
}

std::array<unsigned char, 32> sha256(std::string_view bytes) {
  std::array<unsigned char, 32> digest{};
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
  return digest;
}

std::string sha256_hex(std::string_view bytes) {
  const auto digest = sha256(bytes);
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const unsigned char byte : digest) {
    // High nibble first, so byte 0xA3 becomes "a3".
    hex.push_back(HEX[byte >> 4]);
    hex.push_back(HEX[byte & 0x0F]);
  }
  return hex;
}

std::array<unsigned char, 16> random_uuid_v4_bytes() {
  std::array<unsigned char, 16> bytes{};
  // OpenSSL's generator only fails when the system has no entropy source at all.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("no source of random bytes");
  }
  // Version 4 goes into the high nibble of byte 6 and the variant bits 10 into the top of byte 8;
  // every other bit stays random.
  bytes[6] = (bytes[6] & 0x0F) | 0x40;
  bytes[8] = (bytes[8] & 0x3F) | 0x80;
  return bytes;
}

std::string random_uuid_v4() {
  const auto bytes = random_uuid_v4_bytes();
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(HEX[bytes[i] >> 4]);
    text.push_back(HEX[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace tarnwick::crypto
