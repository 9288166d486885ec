// The release notes' pictures tool (scripts/capture-release-pictures) runs only when a release's
// pictures are taken; run here up to its first picture, a change to the commands it calls shows
// with the change rather than at the next release.

#include "capture.h"

#include <gtest/gtest.h>

#include <exception>

#include "support/png_size.h"
#include "support/private_display.h"
#include "support/temp_dir.h"

namespace tarnwick::release_pictures {
namespace {

TEST(ReleasePicturesTest, TheToolSavesItsDemoAndTakesItsFirstPicture) {
  // The screen the script gives it.
  const testing::PrivateDisplay display({.width = 1280, .height = 800});
  ASSERT_EQ(display.error(), "");
  const testing::TempDir out;
  try {
    Capture capture(out.path());
    capture.sign_in();
    capture.save_demo_settings();
    capture.save_demo_words();
    capture.words_page();
    capture.quit();
    ASSERT_EQ(capture.written().size(), 1u);
    const auto size = testing::png_size(testing::read_file(capture.written().front()));
    ASSERT_TRUE(size) << capture.written().front();
    EXPECT_GT(size->width * size->height, 0u);
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
}

}  // namespace
}  // namespace tarnwick::release_pictures
