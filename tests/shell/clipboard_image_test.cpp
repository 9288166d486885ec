#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "crypto/base64.h"
#include "shell/page_png.h"
#include "support/sample_png.h"
#include "support/test_app.h"

namespace tarnwick::shell {
namespace {

using nlohmann::json;
using testing::SAMPLE_PNG;

constexpr const char* WRITE_IMAGE = "clipboard:write_image";

std::string base64_of(std::span<const unsigned char> bytes) {
  return crypto::base64::encode_standard(bytes);
}

std::string base64_of(std::string_view bytes) {
  return base64_of({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

// The sample's chunks: the header at 8, the image data at 33, the end at 62.
constexpr std::size_t IMAGE_DATA_AT = 33;
constexpr std::size_t END_AT = 62;

std::string with_byte(std::string bytes, std::size_t at, unsigned char value) {
  bytes[at] = static_cast<char>(value);
  return bytes;
}

class ClipboardImageTest : public ::testing::Test {
 protected:
  testing::TestApp test_;
};

TEST_F(ClipboardImageTest, APngFromThePageReplacesTheClipboardsTextByteForByte) {
  ASSERT_TRUE(test_.clipboard().write_text("earlier words"));
  EXPECT_EQ(test_.invoke(WRITE_IMAGE, {{"pngBase64", base64_of(SAMPLE_PNG)}}), json(nullptr));
  const auto image = test_.clipboard().image();
  ASSERT_TRUE(image);
  EXPECT_TRUE(std::ranges::equal(*image, SAMPLE_PNG, {}, {},
                                 [](unsigned char byte) { return std::byte{byte}; }));
  EXPECT_EQ(test_.clipboard().read_text(), std::nullopt);

  ASSERT_TRUE(test_.clipboard().write_text("later words"));
  EXPECT_EQ(test_.clipboard().image(), std::nullopt);
  test_.clipboard().fail_next_write("the clipboard is busy");
  EXPECT_EQ(test_.invoke(WRITE_IMAGE, {{"pngBase64", base64_of(SAMPLE_PNG)}}).error(),
            "the clipboard is busy");
  EXPECT_EQ(test_.clipboard().read_text(), "later words");
}

TEST_F(ClipboardImageTest, WhatIsNotAReasonablePngIsRefusedWithItsReason) {
  // As long as a PNG's header, starting as a GIF does.
  const std::string gif = "GIF89a" + std::string(18, '\0');
  const std::vector<unsigned char> signature_only(SAMPLE_PNG.begin(), SAMPLE_PNG.begin() + 8);
  // Decodes to more than the limit; never decoded at all.
  const std::string oversized((MAX_PAGE_PNG_BYTES / 3 + 2) * 4, 'A');
  struct Case {
    const char* what;
    json args;
    std::string refusal;
  };
  const Case cases[] = {
      {"no argument", json::object(),
       "invalid args `pngBase64` for command `clipboard:write_image`"},
      {"not text",
       {{"pngBase64", 89}},
       "invalid args `pngBase64` for command `clipboard:write_image`"},
      {"not base64",
       {{"pngBase64", "not base64"}},
       "image data is not base64: Invalid symbol 32, offset 3."},
      {"not a PNG",
       {{"pngBase64", base64_of({reinterpret_cast<const unsigned char*>(gif.data()), gif.size()})}},
       "image data is not a PNG"},
      {"a signature alone", {{"pngBase64", base64_of(signature_only)}}, "image data is not a PNG"},
      {"no width",
       {{"pngBase64", base64_of(testing::sample_png_sized(0, 3))}},
       "PNG header declares an invalid size 0 × 3"},
      {"a negative height",
       {{"pngBase64", base64_of(testing::sample_png_sized(2, 0x80000000))}},
       "PNG header declares an invalid size 2 × 2147483648"},
      {"too many pixels",
       {{"pngBase64", base64_of(testing::sample_png_sized(10000, 10000))}},
       "image of 10000 × 10000 pixels is too large"},
      {"a square poster",
       {{"pngBase64", base64_of(testing::sample_png_sized(8192, 8192))}},
       "image of 8192 × 8192 pixels is too large"},
      {"more pixels than the story card",
       {{"pngBase64", base64_of(testing::sample_png_sized(1920, 1920))}},
       "image of 1920 × 1920 pixels is too large"},
      {"a side longer than any card's",
       {{"pngBase64", base64_of(testing::sample_png_sized(1921, 1))}},
       "image of 1921 × 1 pixels is too large"},
      {"too many bytes", {{"pngBase64", oversized}}, "image is larger than 16 MiB"},
      {"a header alone",
       {{"pngBase64", base64_of(testing::sample_png().substr(0, IMAGE_DATA_AT))}},
       "PNG is cut short"},
      {"no end chunk",
       {{"pngBase64", base64_of(testing::sample_png().substr(0, END_AT))}},
       "PNG is cut short"},
      {"a chunk cut short",
       {{"pngBase64", base64_of(testing::sample_png().substr(0, IMAGE_DATA_AT + 20))}},
       "PNG is cut short"},
      {"a script after the end",
       {{"pngBase64", base64_of(testing::sample_png() + "<script>alert(1)</script>")}},
       "PNG has data after its end"},
      {"a second end",
       {{"pngBase64", base64_of(testing::sample_png() + testing::sample_png().substr(END_AT))}},
       "PNG has data after its end"},
      {"image data changed after its checksum",
       {{"pngBase64", base64_of(with_byte(testing::sample_png(), IMAGE_DATA_AT + 10, 0x00))}},
       "PNG chunk IDAT fails its checksum"},
      {"a header whose checksum was not redone",
       {{"pngBase64", base64_of(with_byte(testing::sample_png(), 19, 0x04))}},
       "PNG chunk IHDR fails its checksum"},
      {"no image data",
       {{"pngBase64", base64_of(testing::sample_png().substr(0, IMAGE_DATA_AT) +
                                testing::sample_png().substr(END_AT))}},
       "PNG holds no image data"},
      {"a chunk type that is no name",
       {{"pngBase64", base64_of(with_byte(testing::sample_png(), IMAGE_DATA_AT + 4, '1'))}},
       "PNG chunk is malformed"},
      {"a chunk longer than any",
       {{"pngBase64", base64_of(with_byte(testing::sample_png(), IMAGE_DATA_AT, 0xff))}},
       "PNG chunk is malformed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = test_.invoke(WRITE_IMAGE, c.args);
    ASSERT_FALSE(answer) << *answer;
    EXPECT_EQ(answer.error(), c.refusal);
  }
  EXPECT_EQ(test_.clipboard().write_count(), 0u);
}

TEST_F(ClipboardImageTest, EveryShareCardFormatIsAdmitted) {
  const std::pair<std::uint32_t, std::uint32_t> formats[] = {
      {1200, 640}, {1080, 1080}, {1080, 1920}};
  for (const auto& [width, height] : formats) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    EXPECT_EQ(test_.invoke(WRITE_IMAGE,
                           {{"pngBase64", base64_of(testing::sample_png_sized(width, height))}}),
              json(nullptr));
  }
}

}  // namespace
}  // namespace tarnwick::shell
