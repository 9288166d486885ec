/*
 * Splits a pattern at each star into literal pieces once. Matching then anchors the first piece at
 * the start and the last piece at the end, and finds each middle piece, left to right, in what
 * lies between.
 */
#include "shell/glob_pattern.h"

namespace tarnwick::shell {

GlobPattern::GlobPattern(std::string_view pattern) : pattern_(pattern) {
  std::string piece;
  for (const char c : pattern) {
    if (c == '*') {
      pieces_.push_back(std::move(piece));
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  pieces_.push_back(std::move(piece));
}

bool GlobPattern::matches(std::string_view text) const {
  // With no star the text must equal the pattern exactly. "*" alone has two empty pieces and
  // matches every text.
  if (pieces_.size() == 1) return text == pieces_.front();
  const std::string& first = pieces_.front();
  const std::string& last = pieces_.back();
  // This keeps the first and last pieces from overlapping. "ab*ba" has pieces "ab" and "ba", so
  // "aba" fails here although it starts with one and ends with the other.
  if (text.size() < first.size() + last.size()) return false;
  if (!text.starts_with(first) || !text.ends_with(last)) return false;
  // Leftmost placement of each middle piece leaves the most room for the rest.
  std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
  for (std::size_t i = 1; i + 1 < pieces_.size(); ++i) {
    const auto at = middle.find(pieces_[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + pieces_[i].size());
  }
  return true;
}

}  // namespace tarnwick::shell
