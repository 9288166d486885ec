#pragma once

#include <string_view>

namespace tarnwick::plain_line {

// Whether the invisible format characters (general category Cf: the bidirectional overrides such
// as U+202E, the zero-width joiners) may stand in a text.
enum class FormatCharacters { Allowed, Refused };

// True when `text` is well-formed UTF-8 holding no control character (C0, DEL, C1 such as U+0085)
// and no line or paragraph separator: one line that shows as what it is, for names and links that
// come from outside. Format characters count only when refused. Pure; thread-safe.
bool is_plain_line(std::string_view text, FormatCharacters format_characters);

// The same for a text of several lines, a snippet's expansion say: tab, line feed and carriage
// return pass too. Pure; thread-safe.
bool is_plain_text(std::string_view text, FormatCharacters format_characters);

}  // namespace tarnwick::plain_line
