/*
 * Wraps libsodium's base64 encoder and its strict standard-alphabet decoder, trims the encoder's
 * trailing NUL, and turns a decode failure into a message found by scanning the text itself. The
 * size estimate works from the length alone and decodes nothing.
 */
#include "crypto/base64.h"

#include <fmt/format.h>
#include <sodium.h>

#include <vector>

namespace tarnwick::crypto::base64 {

namespace {

bool in_standard_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// libsodium only says that decoding failed; the page deserves a hint of why.
std::string describe_failure(std::string_view text) {
  // Reports the first byte that is neither in the alphabet nor '=' as a number with its offset, so
  // a space at offset 3 gives "Invalid symbol 32, offset 3.".
  for (std::size_t offset = 0; offset < text.size(); ++offset) {
    const char c = text[offset];
    if (!in_standard_alphabet(c) && c != '=') {
      return fmt::format("Invalid symbol {}, offset {}.", static_cast<unsigned char>(c), offset);
    }
  }
  if (text.size() % 4 != 0) return "Invalid padding";
  return "Invalid last symbol or padding";
}

std::string encode(std::span<const unsigned char> bytes, int variant) {
  // The encoded length counts a terminating NUL, so even empty input yields one byte, which the
  // resize below removes to leave an empty string.
  std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  text.resize(text.size() - 1);  // the encoder's terminating NUL
  return text;
}

}  // namespace

std::string encode_url_safe_unpadded(std::span<const unsigned char> bytes) {
  return encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::string encode_standard(std::span<const unsigned char> bytes) {
  return encode(bytes, sodium_base64_VARIANT_ORIGINAL);
}

std::expected<std::string, std::string> decode_standard(std::string_view text) {
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // Without an end pointer libsodium also refuses input it did not consume to the end.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), /*ignore=*/nullptr,
                        &length, /*b64_end=*/nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::unexpected(describe_failure(text));
  }
  return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

std::size_t least_decoded_size(std::string_view text) {
  const std::size_t whole = text.size() / 4 * 3;
  // Eight characters give 6 whole bytes, so at least 4; fewer than four characters give 0.
  return whole < 2 ? 0 : whole - 2;
}

}  // namespace tarnwick::crypto::base64
