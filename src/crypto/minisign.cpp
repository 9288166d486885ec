/*
 * Parses minisign key and signature files line by line, decodes each base64 record to its exact
 * expected size, and slices fixed fields out of it by offset. Verification runs in order:
 * algorithm, key id, the signature over the message (or over its BLAKE2b hash for "ED"), then the
 * global signature over that signature plus the trusted comment. The first failure becomes the
 * returned message.
 */
#include "crypto/minisign.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <vector>

#include "base/try.h"
#include "crypto/base64.h"

namespace tarnwick::crypto::minisign {

namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

// Splits on LF and drops one trailing CR per line; a final newline adds no empty line, so "a\nb\n"
// gives two lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::expected<std::string, std::string> decode_line(std::string_view line, std::size_t size,
                                                    std::string_view what) {
  auto bytes = base64::decode_standard(line);
  if (!bytes) return std::unexpected(fmt::format("the {} is not base64: {}", what, bytes.error()));
  if (bytes->size() != size) {
    return std::unexpected(fmt::format("the {} has {} bytes, not {}", what, bytes->size(), size));
  }
  return std::move(*bytes);
}

std::string hex_id(std::span<const std::uint8_t> id) {
  // minisign prints the id as a little-endian number.
  std::string out;
  // Walks the bytes from last to first, so an id stored as 01 02 … 08 prints as
  // "0807060504030201".
  for (auto it = id.rbegin(); it != id.rend(); ++it) out += fmt::format("{:02X}", *it);
  return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> take(std::string_view bytes, std::size_t at) {
  std::array<std::uint8_t, N> out{};
  std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, N, out.begin());
  return out;
}

bool ensure_sodium() {
  // The function-local static runs sodium_init once, on the first call from any thread, and keeps
  // its result for every later call.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() < 2 || !lines[0].starts_with(UNTRUSTED_PREFIX)) {
    return std::unexpected(std::string("the public key is not a minisign public-key file"));
  }
  // 42 bytes: two algorithm bytes, the 8-byte key id at offset 2, and the 32-byte key at offset
  // 10.
  const auto record = TRY(decode_line(lines[1], 42, "public key"));
  if (record.substr(0, 2) != "Ed") {
    return std::unexpected(std::string("the public key is not an Ed25519 minisign key"));
  }
  return PublicKey{.key_id = take<8>(record, 2), .key = take<32>(record, 10)};
}

std::expected<PublicKey, std::string> parse_encoded_public_key(std::string_view encoded) {
  auto file = base64::decode_standard(encoded);
  // The base64 wraps the whole file, comment line included, which then goes through
  // parse_public_key as if read from disk.
  if (!file) return std::unexpected("the public key is not base64: " + file.error());
  return parse_public_key(*file);
}

std::expected<void, std::string> verify(std::span<const std::uint8_t> message,
                                        std::string_view signature_file, const PublicKey& key) {
  if (!ensure_sodium()) return std::unexpected(std::string("libsodium could not start"));
  const auto lines = lines_of(signature_file);
  if (lines.size() < 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) ||
      !lines[2].starts_with(TRUSTED_PREFIX)) {
    return std::unexpected(std::string("the signature is not a minisign signature file"));
  }
  // 74 bytes: two algorithm bytes, the 8-byte key id at offset 2, and the 64-byte signature at
  // offset 10.
  const auto record = TRY(decode_line(lines[1], 74, "signature"));
  const auto algorithm = record.substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") {
    return std::unexpected(fmt::format("unsupported signature algorithm `{}`", algorithm));
  }
  const auto key_id = take<8>(record, 2);
  if (key_id != key.key_id) {
    return std::unexpected(fmt::format("the signature was made with key {}, not with key {}",
                                       hex_id(key_id), hex_id(key.key_id)));
  }
  const auto signature = take<crypto_sign_BYTES>(record, 10);

  // "ED" signs the 64-byte BLAKE2b digest of the message instead of the message itself.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  std::span<const std::uint8_t> signed_bytes = message;
  if (algorithm == "ED") {
    crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
    signed_bytes = hash;
  }
  if (crypto_sign_verify_detached(signature.data(), signed_bytes.data(), signed_bytes.size(),
                                  key.key.data()) != 0) {
    return std::unexpected(std::string("the signature does not match the package"));
  }

  const auto trusted_comment = lines[2].substr(TRUSTED_PREFIX.size());
  const auto global = TRY(decode_line(lines[3], crypto_sign_BYTES, "global signature"));
  // The global signature covers the 64 signature bytes followed directly by the trusted comment
  // text, without its prefix.
  std::vector<std::uint8_t> covered(signature.begin(), signature.end());
  covered.insert(covered.end(), trusted_comment.begin(), trusted_comment.end());
  if (crypto_sign_verify_detached(reinterpret_cast<const std::uint8_t*>(global.data()),
                                  covered.data(), covered.size(), key.key.data()) != 0) {
    return std::unexpected(std::string("the trusted comment of the signature was altered"));
  }
  return {};
}

}  // namespace tarnwick::crypto::minisign
