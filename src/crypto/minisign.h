#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::crypto::minisign {

// A minisign Ed25519 public key with the 8-byte id that names it in signatures.
struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads the public-key file: an untrusted comment line, then the base64 key line.
[[nodiscard]] std::expected<PublicKey, std::string> parse_public_key(std::string_view file_text);
// Reads the standard base64 of the public-key file, as the updater settings carry it.
[[nodiscard]] std::expected<PublicKey, std::string> parse_encoded_public_key(
    std::string_view encoded);

// Verifies a minisign signature file (untrusted comment, signature line, trusted comment, global
// signature) over `message` with `key`: the signature ("Ed" over the bytes, or "ED" over their
// BLAKE2b-512 hash) must come from the key with the same id, and the global signature must cover
// the signature and the trusted comment. Pure; libsodium underneath.
[[nodiscard]] std::expected<void, std::string> verify(std::span<const std::uint8_t> message,
                                                      std::string_view signature_file,
                                                      const PublicKey& key);

}  // namespace tarnwick::crypto::minisign
