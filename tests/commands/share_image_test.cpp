/*
 * Tests the save_share_image command, which takes a file name and a base64 PNG card, writes the
 * card into the test home's Downloads folder and answers the file's full path. The tests cover
 * replacing an earlier card, replacing links and a pipe planted under the name without writing
 * through them, leaving a folder under the name alone, refusing names that are not plain visible
 * .png names before any decoding, and refusing data that is not strict base64 of a PNG of an
 * accepted size.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "crypto/base64.h"
#include "support/sample_png.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace tarnwick::commands::share {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::string_literals;

// Encodes raw bytes with the standard base64 alphabet, the form the command takes as pngBase64.
std::string base64_of(std::string_view bytes) {
  return crypto::base64::encode_standard(
      {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

// Known-good sample card and its encoding, used to compare what lands on disk.
const std::string CARD_BYTES = testing::sample_png();
const std::string CARD = base64_of(CARD_BYTES);

std::string card_sized(std::uint32_t width, std::uint32_t height) {
  return base64_of(testing::sample_png_sized(width, height));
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
  // A 1080 by 1920 card is an accepted size.
  const auto story = card_sized(1080, 1920);
  EXPECT_EQ(save("tarnwick-activity-wide.png", CARD).value(),
            (downloads() / "tarnwick-activity-wide.png").string());
  EXPECT_EQ(testing::read_file(downloads() / "tarnwick-activity-wide.png"), CARD_BYTES);

  EXPECT_TRUE(save("tarnwick-activity-wide.png", story).has_value());
  EXPECT_EQ(base64_of(testing::read_file(downloads() / "tarnwick-activity-wide.png")), story);
  // Replacing leaves one file in Downloads, with no temporary or backup copy beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(downloads()), fs::directory_iterator()), 1);
}

// Whatever was planted under the card's name is replaced by a new file: the file it named is
// never written through.
TEST_F(ShareImageTest, WhatWasPlantedUnderTheNameIsReplacedNotWrittenThrough) {
  // The target lives outside Downloads, so writing through a link would change it.
  testing::TempDir elsewhere;
  const auto precious = elsewhere / "precious";
  const struct {
    const char* what;
    std::function<void(const fs::path&)> plant;
  } cases[] = {
      {"a symbolic link", [&](const fs::path& name) { fs::create_symlink(precious, name); }},
      {"a hard link", [&](const fs::path& name) { fs::create_hard_link(precious, name); }},
      // Opening a pipe for writing would wait for a reader for ever.
      {"a named pipe", [](const fs::path& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }},
  };
  fs::create_directories(downloads());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Rewritten for each case, since an earlier case could have changed it.
    testing::write_file(precious, "kept");
    const auto card = downloads() / "tarnwick-activity-post.png";
    // The card from the last case is removed so the plant can create its link or pipe under the
    // name.
    fs::remove(card);
    c.plant(card);

    EXPECT_EQ(save("tarnwick-activity-post.png", CARD).value(), card.string());

    EXPECT_EQ(testing::read_file(precious), "kept");
    // A regular file, not the symlink, and a link count of 1 shows a new file, not the hard-linked
    // one.
    EXPECT_EQ(fs::symlink_status(card).type(), fs::file_type::regular);
    EXPECT_EQ(fs::hard_link_count(card), 1u);
    EXPECT_EQ(testing::read_file(card), CARD_BYTES);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(downloads()), fs::directory_iterator()), 1);
}

TEST_F(ShareImageTest, AFolderUnderTheNameIsLeftAlone) {
  // A directory under the name is refused, and its contents stay untouched.
  fs::create_directories(downloads() / "tarnwick-activity-wide.png" / "inside");
  const auto refused = save("tarnwick-activity-wide.png", CARD);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(fs::is_directory(downloads() / "tarnwick-activity-wide.png" / "inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(downloads()), fs::directory_iterator()), 1);
}

TEST_F(ShareImageTest, NamesOtherThanAPlainVisiblePngFileAreRefusedBeforeDecoding) {
  // Empty, hidden, path-like, wrongly cased or suffixed names, control characters, format
  // characters and invalid UTF-8; each must be refused.
  for (const std::string& name :
       {""s, "a..b.png"s, "../x.png"s, "a/b.png"s, "a\\b.png"s, "a\0b.png"s, "a\nb.png"s,
        "a\x1b[1mb.png"s, "a\x7f.png"s, "a\tb.png"s, ".bashrc"s, ".hidden.png"s, ".png"s, "card"s,
        "card.PNG"s, "card.png.sh"s, "card.png\0"s,
        // C1 controls, format characters (a right-to-left override, a zero-width space, a soft
        // hyphen), line and paragraph separators, and what is not UTF-8.
        "a\u0085b.png"s, "a\u009bb.png"s, "card\u202Egnp.sh.png"s, "a\u200Bb.png"s, "a\u00ADb.png"s,
        "a\uFEFFb.png"s, "a\u2028b.png"s, "a\u2029b.png"s,
        "a\xff"
        "b.png"s,
        "a\xc2.png"s}) {
    // The replace handler lets names that are not valid UTF-8 still be printed in the trace.
    SCOPED_TRACE(json(name).dump(-1, ' ', false, json::error_handler_t::replace));
    EXPECT_EQ(save(name, CARD), std::unexpected(std::string("invalid file name")));
  }
  // Downloads is never created, so names are checked before any file work.
  EXPECT_FALSE(fs::exists(downloads()));
  // Spaces, parentheses and non-ASCII letters are allowed.
  EXPECT_TRUE(save("a b (1).png", CARD));
  EXPECT_TRUE(save("Zürich \u6d3b\u52d5.png", CARD));
}

TEST_F(ShareImageTest, DataOtherThanACardSizedPngNeverReplacesTheFile) {
  ASSERT_TRUE(save("tarnwick-activity-post.png", CARD));
  const auto not_png = base64_of("#!/bin/sh\nrm -rf ~\n");
  // The header alone, and a whole card with a script after its end.
  const auto header_only = base64_of(CARD_BYTES.substr(0, 33));
  const auto with_script = base64_of(CARD_BYTES + "<script>alert(1)</script>");
  // Empty, a shell script, a short padded string, cards of 8192 by 8192 and 1920 by 1920, the
  // header alone, and a card with bytes after its end.
  for (const auto& data : {""s, not_png, "iVBORw=="s, card_sized(8192, 8192),
                           card_sized(1920, 1920), header_only, with_script}) {
    SCOPED_TRACE(data.substr(0, 40));
    const auto refused = save("tarnwick-activity-post.png", data);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("invalid image data: ")) << refused.error();
  }
  // None of the refused saves touched the earlier card.
  EXPECT_EQ(testing::read_file(downloads() / "tarnwick-activity-post.png"), CARD_BYTES);
}

TEST_F(ShareImageTest, DataThatIsNotStrictBase64IsRefused) {
  // Six characters, not a multiple of four, so the input is not strict base64 and no file is
  // written.
  const auto refused = save("tarnwick-activity-post.png", "iVBORw");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("invalid image data: ")) << refused.error();
  EXPECT_FALSE(fs::exists(downloads() / "tarnwick-activity-post.png"));
}

}  // namespace
}  // namespace tarnwick::commands::share
