#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"
#include "support/test_app.h"

namespace tarnwick::commands::share {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class ShareImageTest : public ::testing::Test {
 protected:
  std::expected<json, std::string> save(const std::string& name, const std::string& data) {
    return test_.invoke("save_share_image", {{"fileName", name}, {"pngBase64", data}});
  }
  fs::path downloads() { return test_.home().home() / "Downloads"; }

  testing::TestApp test_;
};

TEST_F(ShareImageTest, CardIsSavedInDownloadsAndReplacedBySavingAgain) {
  EXPECT_EQ(save("tarnwick-activity-wide.png", "iVBORw==").value(),
            (downloads() / "tarnwick-activity-wide.png").string());
  EXPECT_EQ(testing::read_file(downloads() / "tarnwick-activity-wide.png"), "\x89PNG");

  EXPECT_TRUE(save("tarnwick-activity-wide.png", "").has_value());
  EXPECT_EQ(testing::read_file(downloads() / "tarnwick-activity-wide.png"), "");
  EXPECT_EQ(std::distance(fs::directory_iterator(downloads()), fs::directory_iterator()), 1);

  EXPECT_TRUE(save(".hidden.png", "iVBORw==").has_value());
}

TEST_F(ShareImageTest, LinkPlantedUnderTheNameIsNotWrittenThrough) {
  testing::TempDir elsewhere;
  testing::write_file(elsewhere / "precious", "kept");
  fs::create_directories(downloads());
  fs::create_symlink(elsewhere / "precious", downloads() / "tarnwick-activity-post.png");

  EXPECT_FALSE(save("tarnwick-activity-post.png", "iVBORw=="));
  EXPECT_EQ(testing::read_file(elsewhere / "precious"), "kept");
  EXPECT_TRUE(fs::is_symlink(downloads() / "tarnwick-activity-post.png"));
}

TEST_F(ShareImageTest, PipePlantedUnderTheNameIsRefusedWithoutWaitingForAReader) {
  fs::create_directories(downloads());
  const auto pipe = downloads() / "tarnwick-activity-story.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(save("tarnwick-activity-story.png", "iVBORw=="));
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

TEST_F(ShareImageTest, NamesThatLeaveThePlainFileAreRefusedBeforeDecoding) {
  for (const char* name : {"", "a..b.png", "../x.png", "a/b.png", "a\\b.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(save(name, "not base64"), std::unexpected(std::string("invalid file name")));
  }
  EXPECT_FALSE(fs::exists(downloads()));
}

TEST_F(ShareImageTest, DataThatIsNotStrictBase64IsRefused) {
  const auto refused = save("tarnwick-activity-post.png", "iVBORw");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("invalid image data: ")) << refused.error();
  EXPECT_FALSE(fs::exists(downloads() / "tarnwick-activity-post.png"));
}

}  // namespace
}  // namespace tarnwick::commands::share
