/*
 * Tests the depth-limited parser and `member_text`. Inputs are built around `MAX_DEPTH`, so
 * exactly at the limit must parse and one past must fail as TooDeep with a fixed message. Other
 * malformed input fails as Invalid without a library exception prefix. `member_text` gives the raw
 * source text of a top-level member, or nothing.
 */
#include "base/json_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json_member_text.h"

namespace tarnwick::json_input {
namespace {

// Depth 3 gives "[[[]]]"; the number of opening brackets equals the depth.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Depth 2 gives `{"a":{"a":1}}`, with one object per level around a scalar.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + std::string(depth, '}');
}

TEST(JsonInputTest, ParsesWhatIsNoDeeperThanTheLimitAndRefusesTheRest) {
  struct Case {
    std::string name;
    std::string text;
    std::optional<ParseError::Kind> refused;
  };
  // In the escaped-quote case, the outer object plus `MAX_DEPTH - 1` arrays is exactly the limit.
  // It passes only if `\"` keeps the string open so the brackets inside it are not counted. The
  // mixed case is one level past.
  const Case cases[] = {
      {"scalar", "42", std::nullopt},
      {"at the limit", nested_arrays(MAX_DEPTH), std::nullopt},
      {"one past the limit", nested_arrays(MAX_DEPTH + 1), ParseError::Kind::TooDeep},
      {"objects at the limit", nested_objects(MAX_DEPTH), std::nullopt},
      {"objects past the limit", nested_objects(MAX_DEPTH + 1), ParseError::Kind::TooDeep},
      {"a hundred kilobytes of nesting", nested_arrays(50'000), ParseError::Kind::TooDeep},
      {"unclosed nesting", std::string(50'000, '['), ParseError::Kind::TooDeep},
      {"brackets inside a string do not nest",
       "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", std::nullopt},
      {"an escaped quote does not end the string",
       "{\"a\":\"\\\"[[[\",\"b\":" + nested_arrays(MAX_DEPTH - 1) + "}", std::nullopt},
      {"mixed nesting past the limit", "{\"a\":" + nested_arrays(MAX_DEPTH) + "}",
       ParseError::Kind::TooDeep},
      {"not JSON", "{not json", ParseError::Kind::Invalid},
      {"trailing text", "[] []", ParseError::Kind::Invalid},
      {"not valid UTF-8", "\"\xff\"", ParseError::Kind::Invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse(c.text);
    if (!c.refused) {
      EXPECT_TRUE(parsed.has_value()) << parsed.error().message;
      continue;
    }
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().kind, *c.refused);
    if (*c.refused == ParseError::Kind::TooDeep) {
      EXPECT_EQ(parsed.error().message, "JSON nested too deeply");
    } else {
      // Invalid input must give a message without the library's exception prefix.
      EXPECT_FALSE(parsed.error().message.starts_with("[json.exception")) << parsed.error().message;
    }
  }
}

TEST(JsonMemberTextTest, GivesTheMemberAsWritten) {
  struct Case {
    std::string name;
    std::string text;
    std::optional<std::string> member;
  };
  // Expected values are the member's exact source text: duplicate inner keys stay, the last
  // duplicate top-level key wins, and an escaped name matches. Invalid UTF-8 in the member itself
  // is still returned.
  const Case cases[] = {
      {"as written", R"({"id": 7 , "args":{"b":1,"a":2,"b":3}})", R"({"b":1,"a":2,"b":3})"},
      {"the last of two", R"({"args":1,"args":[2]})", "[2]"},
      {"spelled with escapes", R"({"\u0061rgs":"x\"}"})", R"("x\"}")"},
      {"absent", R"({"id":1})", std::nullopt},
      {"nested members are not members", R"({"x":{"args":1}})", std::nullopt},
      {"not an object", R"([{"args":1}])", std::nullopt},
      {"unclosed", R"({"args":[1,2)", std::nullopt},
      {"a broken outline", R"({"args" 1})", std::nullopt},
      {"a neighbour that is not valid UTF-8", "{\"args\":[\"\xff\"],\"id\":1}", "[\"\xff\"]"},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto member = member_text(c.text, "args");
    // Whatever `member_text` returns is turned into an optional string so it can be compared with
    // the expected value.
    EXPECT_EQ(member ? std::optional<std::string>(*member) : std::nullopt, c.member);
  }
}

}  // namespace
}  // namespace tarnwick::json_input
