#include "support/sample_png.h"

#include <zlib.h>

namespace tarnwick::testing {

namespace {

void put_big_endian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int shift = 0; shift < 4; ++shift) {
    bytes[at + 3 - static_cast<std::size_t>(shift)] = static_cast<char>(value >> (8 * shift));
  }
}

}  // namespace

std::string sample_png() { return {SAMPLE_PNG.begin(), SAMPLE_PNG.end()}; }

std::string sample_png_sized(std::uint32_t width, std::uint32_t height) {
  // The header chunk: its length at 8, type at 12, width at 16, height at 20, checksum at 29.
  std::string png = sample_png();
  put_big_endian(png, 16, width);
  put_big_endian(png, 20, height);
  const auto covered = reinterpret_cast<const unsigned char*>(png.data()) + 12;
  put_big_endian(png, 29, static_cast<std::uint32_t>(::crc32_z(0, covered, 4 + 13)));
  return png;
}

}  // namespace tarnwick::testing
