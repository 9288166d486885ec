// The doors through which a page hands over a window size or a picture, each fed a hostile value:
// the answer it must give, or the value it must hold the size to, with nothing changed when it
// refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "auth/api/avatar_payload.h"
#include "crypto/base64.h"
#include "platform/monitors.h"
#include "shell/page_png.h"
#include "shell/window_geometry.h"
#include "support/sample_png.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* SET_SIZE = "window:set_size";

// The stand-in display: 1920 x 1080 points at scale 1. The main window is declared 1040 x 720,
// and never smaller than 860 x 600.
constexpr double DECLARED_WIDTH = 1040;
constexpr double DECLARED_HEIGHT = 720;

struct Size {
  double width;
  double height;
  bool operator==(const Size&) const = default;
};

Size size_of(testing::TestApp& test, const std::string& label) {
  const auto window = test.app().windows().get(label);
  return window ? Size{window->width, window->height} : Size{-1, -1};
}

class PageSizesAndPicturesTest : public ::testing::Test {
 protected:
  testing::TestApp test_;
};

TEST_F(PageSizesAndPicturesTest, AWindowSizeIsPositiveAndHeldToWhatTheDisplaysShow) {
  const std::string not_positive =
      "invalid args `width` for command `window:set_size`: a size must be positive";
  struct Case {
    const char* what;
    json args;
    std::optional<std::string> refusal;  // none: answered, and the window takes `held`
    Size held;
  };
  const Case cases[] = {
      {"an ordinary size", {{"width", 900}, {"height", 640}}, std::nullopt, {900, 640}},
      {"below the window's minimum", {{"width", 800}, {"height", 500}}, std::nullopt, {860, 600}},
      {"the display's own size", {{"width", 1920}, {"height", 1080}}, std::nullopt, {1920, 1080}},
      {"beyond the largest int", {{"width", 3e9}, {"height", 600}}, std::nullopt, {1920, 600}},
      {"the largest double",
       {{"width", 1.7976931348623157e308}, {"height", 1e300}},
       std::nullopt,
       {1920, 1080}},
      {"less than a point", {{"width", 0.25}, {"height", 1e-300}}, std::nullopt, {860, 600}},
      {"a negative width", {{"width", -400}, {"height", 600}}, not_positive, {}},
      {"the most negative double",
       {{"width", -1.7976931348623157e308}, {"height", 1}},
       not_positive,
       {}},
      {"a zero width", {{"width", 0}, {"height", 600}}, not_positive, {}},
      {"a negative height",
       {{"width", 800}, {"height", -1}},
       "invalid args `height` for command `window:set_size`: a size must be positive",
       {}},
      {"a width in words",
       {{"width", "wide"}, {"height", 600}},
       "invalid args `width` for command `window:set_size`",
       {}},
      {"no height", {{"width", 800}}, "invalid args `height` for command `window:set_size`", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(test_.invoke(SET_SIZE, {{"width", DECLARED_WIDTH}, {"height", DECLARED_HEIGHT}}));
    const auto answer = test_.invoke(SET_SIZE, c.args);
    if (c.refusal) {
      ASSERT_FALSE(answer) << *answer;
      EXPECT_EQ(answer.error(), *c.refusal);
      EXPECT_EQ(size_of(test_, "main"), (Size{DECLARED_WIDTH, DECLARED_HEIGHT}));
    } else {
      EXPECT_EQ(answer, json(nullptr));
      EXPECT_EQ(size_of(test_, "main"), c.held);
    }
  }
}

TEST_F(PageSizesAndPicturesTest, AWindowSpanningDisplaysIsHeldToTheirBoxInTheSmallestScale) {
  // A 1280 x 720 point display at scale 2 right of the stand-in's, their top edges level: the
  // box of their pixels is 6400 x 1440, read in points of the smaller scale.
  test_.screens().set({test_.screens().screens().front(),
                       {.name = "Sharp",
                        .frame = {1920, 360, 1280, 720},
                        .visible = {1920, 360, 1280, 720},
                        .scale = 2}});
  ASSERT_EQ(test_.invoke(SET_SIZE, {{"width", 1e9}, {"height", 1e9}}), json(nullptr));
  EXPECT_EQ(size_of(test_, "main"), (Size{6400, 1440}));

  // With no display known there is nothing to measure by; what a window system takes still holds.
  test_.screens().set({});
  ASSERT_EQ(test_.invoke(SET_SIZE, {{"width", 1e9}, {"height", 640}}), json(nullptr));
  EXPECT_EQ(size_of(test_, "main"), (Size{platform::MAX_WINDOW_SIDE, 640}));
}

TEST_F(PageSizesAndPicturesTest, ASavedGeometryIsHeldToTheDisplaysItComesBackTo) {
  struct Case {
    const char* what;
    json saved;
    Size held;
    double x;  // where the corner comes back, in points
  };
  const Case cases[] = {
      {"an ordinary place",
       {{"x", 120}, {"y", 80}, {"width", 1100}, {"height", 760}},
       {1100, 760},
       120},
      {"a size beyond any display",
       {{"x", 0}, {"y", 0}, {"width", 1e300}, {"height", 3e9}},
       {1920, 1080},
       0},
      // Back with a grip of 100 points on the display's right edge.
      {"a place far beyond the displays",
       {{"x", 1e300}, {"y", -1e300}, {"width", 900}, {"height", 640}},
       {900, 640},
       1820},
      {"a negative size, which is not taken",
       {{"x", 10}, {"y", 10}, {"width", -5}, {"height", 600}},
       {DECLARED_WIDTH, 600},
       10},
  };
  const auto file = test_.home().home() / "window-state.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file) << json{{"main", c.saved}}.dump();
    test_.app().windows().update("main", [](shell::WindowState& window) {
      window.width = DECLARED_WIDTH;
      window.height = DECLARED_HEIGHT;
    });
    shell::restore_window_geometry(test_.app().windows(), test_.screens().screens(), file);
    EXPECT_EQ(size_of(test_, "main"), c.held);
    EXPECT_EQ(test_.app().windows().get("main")->x, c.x);
  }
}

// Far longer than any card, and not base64 at all: only a door that measures before it decodes
// answers that it is too large.
std::string oversized_text(std::size_t decoded_bytes) {
  return std::string((decoded_bytes / 3 + 2) * 4, '!');
}

TEST_F(PageSizesAndPicturesTest, APictureIsMeasuredBeforeItIsDecoded) {
  const auto card = crypto::base64::encode_standard(testing::SAMPLE_PNG);
  const auto too_long = oversized_text(shell::MAX_PAGE_PNG_BYTES);
  const auto avatar_too_long = oversized_text(auth::api::MAX_AVATAR_BYTES);
  struct Case {
    const char* what;
    const char* door;
    json args;
    std::string refusal;
  };
  const Case cases[] = {
      {"a share card too long to decode",
       "save_share_image",
       {{"fileName", "card.png"}, {"pngBase64", too_long}},
       "invalid image data: image is larger than 16 MiB"},
      {"a share card that is not base64",
       "save_share_image",
       {{"fileName", "card.png"}, {"pngBase64", "iVBO Rw=="}},
       "invalid image data: image data is not base64: Invalid symbol 32, offset 4."},
      {"a clipboard picture too long to decode",
       "clipboard:write_image",
       {{"pngBase64", too_long}},
       "image is larger than 16 MiB"},
      {"an avatar too long to decode",
       "upload_avatar",
       {{"dataBase64", avatar_too_long}, {"contentType", "image/png"}},
       "Image is too large. Pick an image under 1 MB."},
      {"an avatar that is not base64",
       "upload_avatar",
       {{"dataBase64", "!!!!"}, {"contentType", "image/png"}},
       "Image data is not valid base64."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = test_.invoke(c.door, c.args);
    ASSERT_FALSE(answer) << *answer;
    EXPECT_EQ(answer.error(), c.refusal);
  }
  EXPECT_FALSE(fs::exists(test_.home().home() / "Downloads" / "card.png"));
  EXPECT_EQ(test_.clipboard().write_count(), 0u);

  // What fits still goes through.
  EXPECT_TRUE(test_.invoke("save_share_image", {{"fileName", "card.png"}, {"pngBase64", card}}));
  EXPECT_EQ(test_.invoke("clipboard:write_image", {{"pngBase64", card}}), json(nullptr));
}

}  // namespace
}  // namespace tarnwick
