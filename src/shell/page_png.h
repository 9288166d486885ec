#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

// The pictures pages hand over are share cards, drawn at one pixel per point; the largest is the
// 1080 x 1920 story card and the widest the 1200 x 640 one. A header declaring more than such a
// card (either side above 1920, or more pixels than 1080 x 1920) is refused before any decoder
// reserves memory for it. The byte bound is twice what such a card takes stored without any
// compression (8-bit RGBA), so a real card always fits.
inline constexpr std::uint32_t MAX_PAGE_PNG_SIDE = 1920;
inline constexpr std::uint64_t MAX_PAGE_PNG_PIXELS = 1080 * 1920;
inline constexpr std::size_t MAX_PAGE_PNG_BYTES = 16 * 1024 * 1024;

// A PNG a page sent as standard base64, decoded once its length (measured before any decoding,
// so that an oversized text costs nothing more), its size, its signature, its header (the first
// chunk, "IHDR", with a width and height within bounds) and its chunks pass: each whole with its
// checksum right, image data among them, and "IEND" last with nothing after it. The pixels
// themselves are left to whoever decodes the picture. Failures are the texts the page is given.
// Pure; thread-safe.
std::expected<std::vector<std::byte>, std::string> decode_page_png(std::string_view base64);

}  // namespace tarnwick::shell
