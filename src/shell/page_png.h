#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

// The most a page may hand over as one picture, decoded, and the most pixels its header may
// declare: far above any card a page draws, low enough that a decoder never reserves gigabytes.
inline constexpr std::size_t MAX_PAGE_PNG_BYTES = 64 * 1024 * 1024;
inline constexpr std::uint64_t MAX_PAGE_PNG_PIXELS = 64 * 1024 * 1024;

// A PNG a page sent as standard base64, decoded once its size, its signature and its header
// (the first chunk, "IHDR", with a width and height within bounds) pass; the rest is left to
// whoever decodes the picture. Failures are the texts the page is given. Pure; thread-safe.
std::expected<std::vector<std::byte>, std::string> decode_page_png(std::string_view base64);

}  // namespace tarnwick::shell
