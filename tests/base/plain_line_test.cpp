#include "base/plain_line.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::plain_line {
namespace {

using namespace std::string_literals;

TEST(PlainLineTest, OneLineThatShowsAsWhatItIsAndNothingElse) {
  const struct {
    std::string text;
    bool plain;
  } cases[] = {
      {"", true},
      {"New York", true},
      {"Caf\u00e9 \u00e0 la carte", true},
      {"\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645", true},  // a ZWNJ between two letters
      {"\u0915\u094d\u200d\u0937", true},                          // a ZWJ after a virama (a mark)
      {"a\0b"s, false},
      {"red\x1b[31m", false},
      {"two\nlines", false},
      {"next\u0085line", false},
      {"line\u2028separator", false},
      {"card\u202egnp.sh", false},  // reads as "cardhs.png"
      {"Zi\u200bg", false},         // a zero-width space: "Zig" twice, told apart by nothing seen
      {"\u200cstart", false},
      {"end\u200d", false},
      {"a \u200c b", false},
      {"\xff", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_plain_line(c.text), c.plain);
  }
}

TEST(PlainLineTest, TextOfSeveralLinesTakesBreaksTabsAndFormatCharacters) {
  EXPECT_TRUE(is_plain_text("Best,\r\n\tAda \U0001F468\u200d\U0001F469"));
  EXPECT_FALSE(is_plain_text("bell\a"));
  EXPECT_FALSE(is_plain_text("line\u2029paragraph"));
}

}  // namespace
}  // namespace tarnwick::plain_line
