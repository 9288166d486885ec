#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The rule for every name and term a page sends to be kept: a vocabulary term, a snippet's name
// and trigger, the cue, a microphone's or a display's name, the shortcut, a language code. Each is
// shown in the pages or sent on, so each is one plain line (base/plain_line) of a bounded length.
namespace tarnwick::storage::plain_names {

enum class NameFault { TooLong, ControlCharacters };

// Why `text` cannot be kept: more than `max_characters` characters, or a control, format,
// bidirectional or separator character, or bytes that are not UTF-8. None when it can.
std::optional<NameFault> name_fault(std::string_view text, std::size_t max_characters);

// The start of `text` as a refusal shows it: enough to find it, quoted and escaped so that a
// control character is seen rather than acted upon.
std::string shown(std::string_view text);

// The refusal of `text` as "<what> <shown text> is longer than N characters" or "... holds a
// control character"; none when it can be kept.
std::optional<std::string> refuse_name(std::string_view what, std::string_view text,
                                       std::size_t max_characters);

}  // namespace tarnwick::storage::plain_names
