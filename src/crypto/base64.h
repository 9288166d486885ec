#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::crypto::base64 {

// Base64 as RFC 4648 writes it (libsodium underneath). Pure; thread-safe.

// The URL-safe alphabet ("-" and "_") without "=" padding.
std::string encode_url_safe_unpadded(std::span<const unsigned char> bytes);

// The standard alphabet with "=" padding.
std::string encode_standard(std::span<const unsigned char> bytes);

// Decodes the standard alphabet strictly: "=" padding in its canonical form, no white space, no
// stray bits in the last character. The failure describes the first fault found.
std::expected<std::string, std::string> decode_standard(std::string_view text);

// The fewest bytes `text` decodes to should it decode at all: three for every four characters,
// less the two that padding may stand for. Known from the length alone, so that a text too long
// for its purpose is refused before any of it is decoded.
std::size_t least_decoded_size(std::string_view text);

}  // namespace tarnwick::crypto::base64
