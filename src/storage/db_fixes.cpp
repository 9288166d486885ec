// The count of corrections and removed filler words between a raw transcription and its final
// text. Words are compared as tokens: edge punctuation removed, lower-cased.

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/db.h"
#include "text/unicode.h"

namespace tarnwick::storage::db {

namespace {

// Compared only after a token is stripped and lower-cased, so "Um," and "UH" count as filler while
// "umm" does not.
constexpr std::array<std::string_view, 6> FILLER_WORDS = {"um", "uh", "erm", "uhm", "hmm", "mmm"};

// `piece` without the characters at either end that are neither letters nor numbers.
std::string_view strip_edges(std::string_view piece) {
  // Walks forward code point by code point to the first letter or number, then backward from the
  // end but never past that point; a piece with neither, such as "--", gives an empty view.
  // Example: "(Hello!)" becomes "Hello".
  const auto size = static_cast<int32_t>(piece.size());
  int32_t begin = 0;
  while (begin < size) {
    int32_t next = begin;
    UChar32 code_point;
    U8_NEXT(piece.data(), next, size, code_point);
    if (text::unicode::is_letter_or_number(code_point)) break;
    begin = next;
  }
  int32_t end = size;
  while (end > begin) {
    int32_t previous = end;
    UChar32 code_point;
    U8_PREV(piece.data(), begin, previous, code_point);
    if (text::unicode::is_letter_or_number(code_point)) break;
    end = previous;
  }
  return piece.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// Splits at every white-space code point; each piece between two splits is stripped and
// lower-cased, and empty pieces from runs of spaces or lone punctuation are dropped, so "Well ,
// um" gives well and um.
std::vector<std::string> tokens(std::string_view text) {
  std::vector<std::string> out;
  const auto size = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  int32_t piece_start = 0;
  auto take_piece = [&](int32_t piece_end) {
    const auto piece = strip_edges(text.substr(static_cast<std::size_t>(piece_start),
                                               static_cast<std::size_t>(piece_end - piece_start)));
    if (!piece.empty()) out.push_back(text::unicode::to_lower(piece));
  };
  while (offset < size) {
    const int32_t start = offset;
    UChar32 code_point;
    U8_NEXT(text.data(), offset, size, code_point);
    if (code_point >= 0 && text::unicode::is_white_space(static_cast<char32_t>(code_point))) {
      take_piece(start);
      piece_start = offset;
    }
  }
  // The piece after the last white space has no split after it and is taken here.
  take_piece(size);
  return out;
}

bool is_filler(const std::string& token) {
  for (const auto filler : FILLER_WORDS) {
    if (token == filler) return true;
  }
  return false;
}

}  // namespace

Fixes count_fixes(std::string_view raw_text, std::string_view final_text) {
  std::unordered_map<std::string, int64_t> remaining;
  for (auto& token : tokens(final_text)) ++remaining[std::move(token)];

  Fixes result;
  for (const auto& token : tokens(raw_text)) {
    if (auto found = remaining.find(token); found != remaining.end() && found->second > 0) {
      --found->second;
      continue;
    }
    ++result.fixes;
    if (is_filler(token)) ++result.fillers;
  }
  return result;
}

}  // namespace tarnwick::storage::db
