/*
 * Makes the page key from 32 random bytes from libsodium, written as 64 hex characters, and checks
 * a given key against it.
 */
#include "shell/page_key.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace tarnwick::shell {

std::string make_page_key() {
  if (sodium_init() < 0) throw std::runtime_error("the random source is unavailable");
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::array<char, bytes.size() * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return std::string(hex.data(), bytes.size() * 2);
}

bool page_key_matches(std::string_view expected, std::string_view given) {
  // An empty expected key matches nothing, and a length mismatch is refused before the
  // constant-time compare, which needs equal sizes.
  if (expected.empty() || expected.size() != given.size()) return false;
  return sodium_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace tarnwick::shell
