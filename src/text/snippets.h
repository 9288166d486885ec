#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::text::snippets {

// Spoken snippets survive the hosted clean-up as placeholders: `apply_snippets` replaces each
// "<cue> <trigger>" phrase by "[[SNIP<n>]]" before the text goes out, and `restore_snippets` puts
// the expansions in their place in the text that comes back. Pure functions; any thread.

// A spoken shortcut of the account's words: saying the cue and then `trigger` inserts `expansion`.
struct Snippet {
  std::string id;
  std::string name;
  std::string trigger;
  std::string expansion;
  bool operator==(const Snippet&) const = default;
};

// One word of a text: lower-cased, with its byte range [start, end) in the text.
struct Token {
  std::string text;
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const Token&) const = default;
};

// A placeholder put into the text and the expansion it stands for.
struct ExpectedSnippet {
  std::string placeholder;
  std::string expansion;
  bool operator==(const ExpectedSnippet&) const = default;
};

// The text with placeholders; `expected` in the order of the placeholders' numbers.
struct SnippetApplication {
  std::string text;
  std::vector<ExpectedSnippet> expected;
};

// The maximal runs of alphabetic or numeric characters, in text order. Every other character
// (white space, punctuation, the underscore, symbols, invalid UTF-8) separates words.
std::vector<Token> tokenize(std::string_view text);

// Replaces each cue-and-trigger phrase by a numbered placeholder. Matching is on whole words,
// case-insensitive, ignoring the separators between words; the longest trigger wins, and among
// equally long ones the later snippet.
SnippetApplication apply_snippets(std::string_view text, std::string_view cue,
                                  std::span<const Snippet> snippets);

// Puts each expansion in place of every occurrence of its placeholder; the expansion of a
// placeholder that is no longer in the text is appended after one space.
std::string restore_snippets(std::string_view text, std::span<const ExpectedSnippet> expected);

}  // namespace tarnwick::text::snippets
