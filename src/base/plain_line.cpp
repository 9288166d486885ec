#include "base/plain_line.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>

namespace tarnwick::plain_line {

namespace {

enum class LineBreaks { Allowed, Refused };
enum class FormatCharacters { Allowed, Refused };

bool is_line_break_or_tab(UChar32 code_point) {
  return code_point == '\t' || code_point == '\n' || code_point == '\r';
}

bool is_plain(std::string_view text, FormatCharacters format_characters, LineBreaks line_breaks) {
  // ICU counts in 32 bits; nothing that long is one line of anything.
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t at = 0; at < length;) {
    UChar32 code_point = 0;
    U8_NEXT(text.data(), at, length, code_point);
    if (code_point < 0) return false;
    if (line_breaks == LineBreaks::Allowed && is_line_break_or_tab(code_point)) continue;
    switch (u_charType(code_point)) {
      case U_CONTROL_CHAR:
      case U_LINE_SEPARATOR:
      case U_PARAGRAPH_SEPARATOR:
        return false;
      case U_FORMAT_CHAR:
        if (format_characters == FormatCharacters::Refused) return false;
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
