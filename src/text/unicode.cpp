/*
 * Wraps ICU for the UTF-8 helpers. Bytes are walked one code point at a time with ICU's decoding
 * macros, properties come from ICU's character data, and case mapping converts through an ICU
 * UnicodeString and back. Ill-formed bytes decode as a negative code point, and each helper
 * decides how to treat them: trim stops at them, word_count counts them as part of a word, and
 * first_characters counts each ill-formed subpart as one character.
 */
#include "text/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tarnwick::text::unicode {

namespace {

// Decodes the code point at `offset`, advancing it; invalid bytes decode as a negative value.
UChar32 next_code_point(std::string_view text, int32_t& offset) {
  UChar32 code_point;
  // U8_NEXT moves offset forward by at least one byte even over ill-formed input, so every
  // caller's loop ends.
  U8_NEXT(text.data(), offset, static_cast<int32_t>(text.size()), code_point);
  return code_point;
}

}  // namespace

bool is_white_space(char32_t code_point) {
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE);
}

bool is_letter_or_number(int32_t code_point) {
  // Checked first so that a negative value from an ill-formed sequence never reaches ICU's
  // property lookups.
  if (code_point < 0) return false;
  if (u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC)) return true;
  // Alphabetic covers the letters; this switch adds numbers such as Roman numerals (letter number)
  // and superscript digits (other number).
  switch (u_charType(code_point)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

std::string_view trim(std::string_view text) {
  int32_t begin = 0;
  const auto size = static_cast<int32_t>(text.size());
  while (begin < size) {
    int32_t next = begin;
    const UChar32 code_point = next_code_point(text, next);
    // An ill-formed byte stops the scan, so it stays in the result like any other non-space.
    if (code_point < 0 || !is_white_space(static_cast<char32_t>(code_point))) break;
    begin = next;
  }
  int32_t end = size;
  while (end > begin) {
    int32_t previous = end;
    UChar32 code_point;
    U8_PREV(text.data(), 0, previous, code_point);
    if (code_point < 0 || !is_white_space(static_cast<char32_t>(code_point))) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string to_lower(std::string_view text) {
  auto unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale applies no language-specific mappings, and full case mapping can change the
  // length, as when upper-casing ß gives SS.
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::string to_upper(std::string_view text) {
  auto unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toUpper(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::string from_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  int32_t offset = 0;
  while (offset < static_cast<int32_t>(bytes.size())) {
    const int32_t start = offset;
    // U8_NEXT skips exactly one maximal ill-formed subpart, so each becomes one replacement.
    const UChar32 code_point = next_code_point(bytes, offset);
    if (code_point < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(
          bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    }
  }
  return out;
}

std::string_view first_characters(std::string_view text, std::size_t count) {
  int32_t offset = 0;
  for (std::size_t taken = 0; taken < count && offset < static_cast<int32_t>(text.size());
       ++taken) {
    // Each call consumes one code point or one ill-formed subpart, so the cut never lands inside a
    // well-formed character: for "héllo" and count 2 the result is "hé", three bytes.
    next_code_point(text, offset);
  }
  return text.substr(0, static_cast<std::size_t>(offset));
}

std::size_t word_count(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  int32_t offset = 0;
  while (offset < static_cast<int32_t>(text.size())) {
    const UChar32 code_point = next_code_point(text, offset);
    const bool space = code_point >= 0 && is_white_space(static_cast<char32_t>(code_point));
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

}  // namespace tarnwick::text::unicode
