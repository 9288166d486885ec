#pragma once

#include <optional>
#include <span>
#include <string>

namespace tarnwick::config {

// The bytes of one complete brotli stream; nullopt when `stream` is not one. The buffer starts at
// the stream's own size and grows as the output needs. Thread-safe.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> stream);

}  // namespace tarnwick::config
