/*
 * Tests snippet substitution. tokenize splits text into lower-cased word tokens with byte offsets.
 * apply_snippets finds a spoken cue followed by a trigger and replaces the whole phrase with a
 * numbered placeholder, recording the expansion that placeholder stands for. restore_snippets puts
 * those expansions back into text that returned with the placeholders, and appends any the text
 * lost. The last test chains the two and checks that the text around the phrase survives.
 */
#include "text/snippets.h"

#include <gtest/gtest.h>

namespace tarnwick::text::snippets {
namespace {

using text::snippets::Snippet;

// Matching works on tokens, not raw text, so "Tarn, insert" in the dictated text still matches
// this cue.
constexpr std::string_view CUE = "tarn insert";

// Only the trigger and expansion affect matching, so the id is fixed and the name is left empty.
Snippet snippet(std::string trigger, std::string expansion) {
  return {.id = "id", .name = "", .trigger = std::move(trigger), .expansion = std::move(expansion)};
}

TEST(TokenizeTest, SplitsOnEverythingButLettersAndNumbersAndLowerCasesEachCharacter) {
  // The underscore separates; ² (No) and Ⅻ (Nl) are numeric.
  const auto tokens = tokenize("Ünïcode_ΣΑΣ, 42² Ⅻ!");
  ASSERT_EQ(tokens.size(), 4u);
  // Offsets are byte offsets with an exclusive end: Ü and ï take two bytes each in UTF-8, so the
  // seven characters span bytes 0 to 9, and the underscore sits at byte 9.
  EXPECT_EQ(tokens[0], (Token{"ünïcode", 0, 9}));
  // Character by character: the final sigma stays σ.
  EXPECT_EQ(tokens[1], (Token{"σασ", 10, 16}));
  // ² takes two bytes, so "42²" runs from 18 to 22; the comma and space after σασ fill bytes 16
  // and 17.
  EXPECT_EQ(tokens[2], (Token{"42²", 18, 22}));
  EXPECT_EQ(tokens[3].text, "ⅻ");
  // Text made only of separators gives no tokens, and the underscore counts as a separator here.
  EXPECT_TRUE(tokenize(" ,.;_ ").empty());
}

TEST(ApplySnippetsTest, CueAndTriggerBecomeANumberedPlaceholder) {
  const std::vector<Snippet> list = {snippet("sig", "Best, Ada")};
  // The placeholder covers the span from the cue's first token to the trigger's last token, so the
  // comma inside the cue is swallowed and the final period after the trigger is kept.
  const auto applied = apply_snippets("Tarn, insert sig.", CUE, list);
  EXPECT_EQ(applied.text, "[[SNIP1]].");
  ASSERT_EQ(applied.expected.size(), 1u);
  // Numbering starts at 1, and each expected entry pairs a placeholder with the expansion it
  // stands for.
  EXPECT_EQ(applied.expected[0], (ExpectedSnippet{"[[SNIP1]]", "Best, Ada"}));
}

TEST(ApplySnippetsTest, MatchingFollowsTheRules) {
  struct Case {
    std::string_view name;
    std::string_view text;
    std::vector<Snippet> snippets;
    std::string_view cue;
    std::string_view want_text;
    std::vector<std::string_view> want_expansions;
  };
  // The cases cover case-insensitive matching in both directions, preferring the longest trigger
  // that fully follows the cue, a tie on the same trigger going to the later snippet, skipping a
  // cue with no trigger after it, ignoring a trigger with no cue, separate numbers for repeats,
  // and no match when the cue or trigger has no word tokens or the text ends partway through a
  // trigger.
  const std::vector<Case> cases = {
      {"capitals spoken, lower case stored",
       "TARN INSERT SIG",
       {snippet("sig", "A")},
       CUE,
       "[[SNIP1]]",
       {"A"}},
      {"lower case spoken, capitals stored",
       "tarn insert sig",
       {snippet("SIG", "A")},
       "Tarn Insert",
       "[[SNIP1]]",
       {"A"}},
      {"longer trigger wins",
       "tarn insert my home address now",
       {snippet("my home", "short"), snippet("my home address", "long")},
       CUE,
       "[[SNIP1]] now",
       {"long"}},
      {"shorter trigger when only it follows",
       "tarn insert my home today",
       {snippet("my home", "short"), snippet("my home address", "long")},
       CUE,
       "[[SNIP1]] today",
       {"short"}},
      {"same trigger: later snippet",
       "tarn insert sig",
       {snippet("sig", "first"), snippet("Sig", "second")},
       CUE,
       "[[SNIP1]]",
       {"second"}},
      {"cue without trigger, later phrase found",
       "tarn insert nothing then tarn insert sig",
       {snippet("sig", "A")},
       CUE,
       "tarn insert nothing then [[SNIP1]]",
       {"A"}},
      {"trigger without cue", "please sig here", {snippet("sig", "A")}, CUE, "please sig here", {}},
      {"same snippet twice",
       "tarn insert sig and tarn insert sig",
       {snippet("sig", "A")},
       CUE,
       "[[SNIP1]] and [[SNIP2]]",
       {"A", "A"}},
      {"cue of punctuation only",
       "tarn insert sig",
       {snippet("sig", "A")},
       "...",
       "tarn insert sig",
       {}},
      {"no trigger with words",
       "tarn insert sig",
       {snippet("  ", "A"), snippet("!", "B")},
       CUE,
       "tarn insert sig",
       {}},
      {"text ends inside the trigger",
       "tarn insert my",
       {snippet("my home", "A")},
       CUE,
       "tarn insert my",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto applied = apply_snippets(c.text, c.cue, c.snippets);
    EXPECT_EQ(applied.text, c.want_text);
    ASSERT_EQ(applied.expected.size(), c.want_expansions.size());
    for (std::size_t i = 0; i < c.want_expansions.size(); ++i) {
      // Placeholders are numbered in the order their phrases occur, so the i-th expected entry
      // must be [[SNIP i+1]].
      EXPECT_EQ(applied.expected[i].placeholder, "[[SNIP" + std::to_string(i + 1) + "]]");
      EXPECT_EQ(applied.expected[i].expansion, c.want_expansions[i]);
    }
  }
}

TEST(RestoreSnippetsTest, ReplacesEveryOccurrenceAndAppendsMissingOnes) {
  const std::vector<ExpectedSnippet> expected = {{"[[SNIP1]]", "one"}, {"[[SNIP2]]", "two"}};
  struct Case {
    std::string_view cleaned;
    std::string_view want;
  };
  // Every occurrence is replaced, repeats included. A placeholder that never appears has its
  // expansion appended in list order, after a space, or directly after a trailing newline. Empty
  // text gets only the expansions. Matching is case-sensitive, so [[snip1]] is left alone and
  // "one" is appended.
  const Case cases[] = {
      {"Hi [[SNIP1]], [[SNIP2]] and [[SNIP1]].", "Hi one, two and one."},
      {"Hi.", "Hi. one two"},
      {"Hi.\n", "Hi.\none two"},
      {"", "one two"},
      {"Hi [[SNIP2]]", "Hi two one"},
      {"Hi [[snip1]]", "Hi [[snip1]] one two"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cleaned);
    EXPECT_EQ(restore_snippets(c.cleaned, expected), c.want);
  }
}

TEST(RestoreSnippetsTest, RoundTripKeepsWhatSurroundsThePhrase) {
  const std::vector<Snippet> list = {snippet("sig", "Best, Ada")};
  // Only the cue-through-trigger span becomes the placeholder, so "Thanks. " before it and the
  // period after it come back unchanged.
  const auto applied = apply_snippets("Thanks. Tarn, insert sig.", CUE, list);
  EXPECT_EQ(restore_snippets(applied.text, applied.expected), "Thanks. Best, Ada.");
}

}  // namespace
}  // namespace tarnwick::text::snippets
