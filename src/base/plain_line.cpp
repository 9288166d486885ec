#include "base/plain_line.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tarnwick::plain_line {

namespace {

enum class LineBreaks { Allowed, Refused };
enum class FormatCharacters { Allowed, Refused };

bool is_line_break_or_tab(UChar32 code_point) {
  return code_point == '\t' || code_point == '\n' || code_point == '\r';
}

constexpr UChar32 ZERO_WIDTH_NON_JOINER = 0x200C;
constexpr UChar32 ZERO_WIDTH_JOINER = 0x200D;

bool is_letter_or_mark(UChar32 code_point) {
  return (U_GET_GC_MASK(code_point) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

// The two joiners change only how the letters on either side join, and Persian, Arabic and the
// Indic scripts spell words with them ("می‌خواهم"). Between two letters (or marks) they are part
// of the word; anywhere else they are invisible padding. The same context rule as IDNA's for names.
bool is_joiner_within_a_word(UChar32 code_point, UChar32 before, std::string_view text,
                             int32_t after) {
  if (code_point != ZERO_WIDTH_NON_JOINER && code_point != ZERO_WIDTH_JOINER) return false;
  if (before < 0 || !is_letter_or_mark(before)) return false;
  const auto length = static_cast<int32_t>(text.size());
  if (after >= length) return false;
  UChar32 next = 0;
  U8_NEXT(text.data(), after, length, next);
  return next >= 0 && is_letter_or_mark(next);
}

bool is_plain(std::string_view text, FormatCharacters format_characters, LineBreaks line_breaks) {
  // ICU counts in 32 bits; nothing that long is one line of anything.
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  const auto length = static_cast<int32_t>(text.size());
  UChar32 before = -1;
  for (int32_t at = 0; at < length;) {
    UChar32 code_point = 0;
    U8_NEXT(text.data(), at, length, code_point);
    if (code_point < 0) return false;
    const UChar32 previous = std::exchange(before, code_point);
    if (line_breaks == LineBreaks::Allowed && is_line_break_or_tab(code_point)) continue;
    switch (u_charType(code_point)) {
      case U_CONTROL_CHAR:
      case U_LINE_SEPARATOR:
      case U_PARAGRAPH_SEPARATOR:
        return false;
      case U_FORMAT_CHAR:
        if (format_characters == FormatCharacters::Refused &&
            !is_joiner_within_a_word(code_point, previous, text, at)) {
          return false;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

bool is_plain_line(std::string_view text) {
  return is_plain(text, FormatCharacters::Refused, LineBreaks::Refused);
}

bool is_plain_text(std::string_view text) {
  return is_plain(text, FormatCharacters::Allowed, LineBreaks::Allowed);
}

}  // namespace tarnwick::plain_line
