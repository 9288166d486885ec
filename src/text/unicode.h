#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::text::unicode {

// Unicode-aware text helpers on UTF-8 (ICU underneath). Invalid UTF-8 sequences are kept as they
// are by trim and count as non-space.
bool is_white_space(char32_t code_point);
// Alphabetic, or a decimal digit, letter number or other number, in any script. An invalid code
// point (negative, as ICU's decoders give for ill-formed UTF-8) is neither.
bool is_letter_or_number(int32_t code_point);
// Without leading and trailing Unicode White_Space.
std::string_view trim(std::string_view text);
// Full Unicode lower-casing (root locale).
std::string to_lower(std::string_view text);
// Full Unicode upper-casing (root locale).
std::string to_upper(std::string_view text);
// `bytes` as UTF-8 text, each ill-formed sequence replaced by U+FFFD.
std::string from_utf8_lossy(std::string_view bytes);
// The first `count` characters (code points) of `text`; never splits a character.
std::string_view first_characters(std::string_view text, std::size_t count);
// Maximal runs of non-White_Space characters.
std::size_t word_count(std::string_view text);

}  // namespace tarnwick::text::unicode
