#include <gtest/gtest.h>
#include <sys/stat.h>

#include "crypto/base64.h"
#include "support/sample_png.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace tarnwick::commands::share {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::string_literals;

std::string base64_of(std::string_view bytes) {
  return crypto::base64::encode_standard(
      {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

const std::string CARD_BYTES(testing::SAMPLE_PNG.begin(), testing::SAMPLE_PNG.end());
const std::string CARD = base64_of(CARD_BYTES);

// The sample with its header claiming another size.
std::string card_sized(std::uint32_t width, std::uint32_t height) {
  std::string png = CARD_BYTES;
  for (int shift = 0; shift < 4; ++shift) {
    png[19 - shift] = static_cast<char>(width >> (8 * shift));
    png[23 - shift] = static_cast<char>(height >> (8 * shift));
  }
  return base64_of(png);
}

class ShareImageTest : public ::testing::Test {
 protected:
  std::expected<json, std::string> save(const std::string& name, const std::string& data) {
    return test_.invoke("save_share_image", {{"fileName", name}, {"pngBase64", data}});
  }
  fs::path downloads() { return test_.home().home() / "Downloads"; }

  testing::TestApp test_;
};

TEST_F(ShareImageTest, CardIsSavedInDownloadsAndReplacedBySavingAgain) {
  const auto story = card_sized(1080, 1920);
  EXPECT_EQ(save("tarnwick-activity-wide.png", CARD).value(),
            (downloads() / "tarnwick-activity-wide.png").string());
  EXPECT_EQ(testing::read_file(downloads() / "tarnwick-activity-wide.png"), CARD_BYTES);

  EXPECT_TRUE(save("tarnwick-activity-wide.png", story).has_value());
  EXPECT_EQ(base64_of(testing::read_file(downloads() / "tarnwick-activity-wide.png")), story);
  EXPECT_EQ(std::distance(fs::directory_iterator(downloads()), fs::directory_iterator()), 1);
}

TEST_F(ShareImageTest, LinkPlantedUnderTheNameIsNotWrittenThrough) {
  testing::TempDir elsewhere;
  testing::write_file(elsewhere / "precious", "kept");
  fs::create_directories(downloads());
  fs::create_symlink(elsewhere / "precious", downloads() / "tarnwick-activity-post.png");

  EXPECT_FALSE(save("tarnwick-activity-post.png", CARD));
  EXPECT_EQ(testing::read_file(elsewhere / "precious"), "kept");
  EXPECT_TRUE(fs::is_symlink(downloads() / "tarnwick-activity-post.png"));
}

TEST_F(ShareImageTest, PipePlantedUnderTheNameIsRefusedWithoutWaitingForAReader) {
  fs::create_directories(downloads());
  const auto pipe = downloads() / "tarnwick-activity-story.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(save("tarnwick-activity-story.png", CARD));
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

TEST_F(ShareImageTest, NamesOtherThanAPlainVisiblePngFileAreRefusedBeforeDecoding) {
  for (const std::string& name :
       {""s, "a..b.png"s, "../x.png"s, "a/b.png"s, "a\\b.png"s, "a\0b.png"s, "a\nb.png"s,
        "a\x1b[1mb.png"s, "a\x7f.png"s, "a\tb.png"s, ".bashrc"s, ".hidden.png"s, ".png"s, "card"s,
        "card.PNG"s, "card.png.sh"s, "card.png\0"s}) {
    SCOPED_TRACE(json(name).dump());
    EXPECT_EQ(save(name, CARD), std::unexpected(std::string("invalid file name")));
  }
  EXPECT_FALSE(fs::exists(downloads()));
  EXPECT_TRUE(save("a b (1).png", CARD));
}

TEST_F(ShareImageTest, DataOtherThanACardSizedPngNeverReplacesTheFile) {
  ASSERT_TRUE(save("tarnwick-activity-post.png", CARD));
  const auto not_png = base64_of("#!/bin/sh\nrm -rf ~\n");
  for (const auto& data :
       {""s, not_png, "iVBORw=="s, card_sized(8192, 8192), card_sized(1920, 1920)}) {
    SCOPED_TRACE(data.substr(0, 40));
    const auto refused = save("tarnwick-activity-post.png", data);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("invalid image data: ")) << refused.error();
  }
  EXPECT_EQ(testing::read_file(downloads() / "tarnwick-activity-post.png"), CARD_BYTES);
}

TEST_F(ShareImageTest, DataThatIsNotStrictBase64IsRefused) {
  const auto refused = save("tarnwick-activity-post.png", "iVBORw");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("invalid image data: ")) << refused.error();
  EXPECT_FALSE(fs::exists(downloads() / "tarnwick-activity-post.png"));
}

}  // namespace
}  // namespace tarnwick::commands::share
