#pragma once

#include <string_view>

namespace tarnwick::plain_line {

// The one rule for every name, term, label and link that comes from outside (a page, a link, the
// account service) and is shown or sent on: true when `text` is well-formed UTF-8 holding no
// control character (C0, DEL, C1 such as U+0085), no line or paragraph separator and no format
// character (general category Cf: the bidirectional overrides such as U+202E, which make
// "card\u202Egnp.sh" read as "cardhs.png", and the zero-width characters, which hide part of a
// text), but for a zero-width joiner or non-joiner between two letters, where it spells a word of
// several scripts. One line that shows as what it is. Pure; thread-safe.
bool is_plain_line(std::string_view text);

// For a text of several lines meant to be pasted, a snippet's expansion say: no control character
// but tab, line feed and carriage return, and no line or paragraph separator. Format characters
// pass: an expansion is pasted, never shown as a name, and emoji sequences need the zero-width
// joiner. Pure; thread-safe.
bool is_plain_text(std::string_view text);

}  // namespace tarnwick::plain_line
