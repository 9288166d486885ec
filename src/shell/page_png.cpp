#include "shell/page_png.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "crypto/base64.h"

namespace tarnwick::shell {

namespace {

constexpr std::array<unsigned char, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::array<unsigned char, 8> HEADER_CHUNK = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
// The signature, the chunk's length and type, then its width and height.
constexpr std::size_t WIDTH_AT = 16;
constexpr std::size_t HEIGHT_AT = 20;
constexpr std::size_t HEADER_END = 24;
// A PNG dimension, and a chunk's length, is a positive signed 32-bit number.
constexpr std::uint32_t MAX_DIMENSION = 0x7fffffff;
// Every chunk is its data framed by a length and a type before it and a checksum after it.
constexpr std::size_t CHUNK_FRAME = 12;

std::uint32_t big_endian_at(std::span<const unsigned char> bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (const auto byte : bytes.subspan(at, 4)) value = value << 8 | byte;
  return value;
}

std::string too_large() {
  return fmt::format("image is larger than {} MiB", MAX_PAGE_PNG_BYTES / (1024 * 1024));
}

std::expected<void, std::string> check_header(std::span<const unsigned char> bytes) {
  if (bytes.size() < HEADER_END || !std::equal(SIGNATURE.begin(), SIGNATURE.end(), bytes.begin()) ||
      !std::equal(HEADER_CHUNK.begin(), HEADER_CHUNK.end(), bytes.begin() + SIGNATURE.size())) {
    return std::unexpected(std::string("image data is not a PNG"));
  }
  const auto width = big_endian_at(bytes, WIDTH_AT);
  const auto height = big_endian_at(bytes, HEIGHT_AT);
  if (width == 0 || height == 0 || width > MAX_DIMENSION || height > MAX_DIMENSION) {
    return std::unexpected(
        fmt::format("PNG header declares an invalid size {} × {}", width, height));
  }
  if (width > MAX_PAGE_PNG_SIDE || height > MAX_PAGE_PNG_SIDE ||
      std::uint64_t{width} * height > MAX_PAGE_PNG_PIXELS) {
    return std::unexpected(fmt::format("image of {} × {} pixels is too large", width, height));
  }
  return {};
}

std::string_view chunk_type_at(std::span<const unsigned char> bytes, std::size_t at) {
  return {reinterpret_cast<const char*>(bytes.data() + at + 4), 4};
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The chunk's CRC-32, which covers its type and data.
std::uint32_t chunk_checksum(std::span<const unsigned char> bytes, std::size_t at,
                             std::uint32_t length) {
  const auto covered = bytes.subspan(at + 4, 4 + std::size_t{length});
  return static_cast<std::uint32_t>(::crc32_z(0, covered.data(), covered.size()));
}

// The whole file, chunk by chunk after the signature: each whole and with its checksum right,
// image data present, and the end chunk last with nothing after it. A file that passes is what a
// decoder takes for a PNG; bytes hidden after its end, or a header with nothing behind it, are
// refused.
std::expected<void, std::string> check_chunks(std::span<const unsigned char> bytes) {
  bool has_image_data = false;
  for (std::size_t at = SIGNATURE.size(); at < bytes.size();) {
    if (bytes.size() - at < CHUNK_FRAME) return std::unexpected(std::string("PNG is cut short"));
    const auto length = big_endian_at(bytes, at);
    if (length > MAX_DIMENSION) return std::unexpected(std::string("PNG chunk is malformed"));
    if (bytes.size() - at - CHUNK_FRAME < length) {
      return std::unexpected(std::string("PNG is cut short"));
    }
    const auto type = chunk_type_at(bytes, at);
    if (!std::ranges::all_of(type, is_letter)) {
      return std::unexpected(std::string("PNG chunk is malformed"));
    }
    if (chunk_checksum(bytes, at, length) != big_endian_at(bytes, at + 8 + length)) {
      return std::unexpected(fmt::format("PNG chunk {} fails its checksum", type));
    }
    at += CHUNK_FRAME + length;
    if (type == "IDAT") has_image_data = true;
    if (type != "IEND") continue;
    if (length != 0) return std::unexpected(std::string("PNG chunk is malformed"));
    if (!has_image_data) return std::unexpected(std::string("PNG holds no image data"));
    if (at != bytes.size()) return std::unexpected(std::string("PNG has data after its end"));
    return {};
  }
  return std::unexpected(std::string("PNG is cut short"));
}

std::expected<void, std::string> check_page_png(std::span<const std::byte> png) {
  if (png.size() > MAX_PAGE_PNG_BYTES) return std::unexpected(too_large());
  const std::span bytes(reinterpret_cast<const unsigned char*>(png.data()), png.size());
  if (auto header = check_header(bytes); !header) return header;
  return check_chunks(bytes);
}

}  // namespace

std::expected<std::vector<std::byte>, std::string> decode_page_png(std::string_view base64) {
  // Refused before decoding, so an oversized call costs no second copy.
  if (crypto::base64::least_decoded_size(base64) > MAX_PAGE_PNG_BYTES) {
    return std::unexpected(too_large());
  }
  const auto decoded = crypto::base64::decode_standard(base64);
  if (!decoded) return std::unexpected("image data is not base64: " + decoded.error());
  const std::span png(reinterpret_cast<const std::byte*>(decoded->data()), decoded->size());
  if (auto checked = check_page_png(png); !checked)
    return std::unexpected(std::move(checked.error()));
  return std::vector<std::byte>(png.begin(), png.end());
}

}  // namespace tarnwick::shell
