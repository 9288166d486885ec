/*
 * Checks that the icons the bundle lists are, in order, PNG files in the source tree that decode
 * to squares of the listed sizes. It also checks that the tray icon file matches the picture
 * compiled into the program.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/bundle.h"
#include "tray/icon.h"

namespace tarnwick::config {
namespace {

const std::filesystem::path SOURCE_DIR = TARNWICK_SOURCE_DIR;

// A missing file reads as empty, which the test reports as such rather than as a decoding failure.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct IconFile {
  std::string_view path;
  std::uint32_t size;
};

// The names the desktop entry's icon theme sizes are taken from.
constexpr IconFile APPLICATION_ICONS[] = {
    {"icons/32x32.png", 32}, {"icons/128x128.png", 128}, {"icons/128x128@2x.png", 256}};

TEST(BundleIconsTest, EveryListedIconIsASquarePngOfTheSizeItsNameSays) {
  ASSERT_EQ(BUNDLE_ICONS.size(), std::size(APPLICATION_ICONS));
  for (std::size_t i = 0; i < BUNDLE_ICONS.size(); ++i) {
    SCOPED_TRACE(BUNDLE_ICONS[i]);
    EXPECT_EQ(BUNDLE_ICONS[i], APPLICATION_ICONS[i].path);
    const auto bytes = read_file(SOURCE_DIR / BUNDLE_ICONS[i]);
    ASSERT_FALSE(bytes.empty()) << "missing or empty";
    const auto image = tray::decode_png(bytes);
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width, APPLICATION_ICONS[i].size);
    EXPECT_EQ(image->height, APPLICATION_ICONS[i].size);
  }
}

TEST(BundleIconsTest, TheTrayIconFileIsTheCompiledInPicture) {
  EXPECT_EQ(TRAY_ICON_RESOURCE, tray::ICON_FILE);
  const auto bytes = read_file(SOURCE_DIR / TRAY_ICON_RESOURCE);
  const auto embedded = tray::embedded_tray_icon_png();
  // The file on disk and the compiled-in bytes must be equal byte for byte, not just decode to the
  // same image.
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(embedded.begin(), embedded.end()));
}

}  // namespace
}  // namespace tarnwick::config
