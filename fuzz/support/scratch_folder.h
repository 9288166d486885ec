#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tarnwick::fuzz {

// The folder that targets reading files work in: made under the system temp folder the first
// time it is asked for, with HOME and the XDG folders pointed into it so that nothing reaches the
// real home, and removed when the process ends. Each call empties it first, so that no input
// sees what an earlier one left behind. Not thread-safe; targets run one input at a time.
const std::filesystem::path& empty_scratch_folder();

// Writes `bytes` to `path` whole, creating its folder.
void write_bytes(const std::filesystem::path& path, std::string_view bytes);

// The input as text, for readers of text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tarnwick::fuzz
