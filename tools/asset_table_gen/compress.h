#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::tools::asset_table_gen {

// The brotli window every stored stream declares, in bits (4 MiB).
inline constexpr int WINDOW_BITS = 22;

// `bytes` as one brotli stream at the highest quality with a WINDOW_BITS window, whatever the
// size of the input.
std::expected<std::string, std::string> brotli_compress(std::string_view bytes);

}  // namespace tarnwick::tools::asset_table_gen
