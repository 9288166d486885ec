/*
 * Checks a name against a character limit and the plain-line rule, and builds the refusal text.
 * `refuse_name` asks `name_fault` for the fault and, only when there is one, quotes a shortened
 * copy of the text through `shown`.
 */
#include "storage/plain_names.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/plain_line.h"
#include "text/unicode.h"

namespace tarnwick::storage::plain_names {

namespace {

constexpr std::size_t SHOWN_CHARACTERS = 40;

}  // namespace

std::optional<NameFault> name_fault(std::string_view text, std::size_t max_characters) {
  // The prefix of at most `max_characters` characters is shorter in bytes than the text only when
  // more characters follow. Length is checked first, so text that is both too long and holds a
  // control character is reported as too long.
  if (text::unicode::first_characters(text, max_characters).size() < text.size()) {
    return NameFault::TooLong;
  }
  if (!plain_line::is_plain_line(text)) return NameFault::ControlCharacters;
  return std::nullopt;
}

std::string shown(std::string_view text) {
  const auto start = text::unicode::first_characters(text, SHOWN_CHARACTERS);
  // Dumping as a JSON string escapes control characters. The replace handler substitutes invalid
  // UTF-8 instead of throwing, and with ensure_ascii false other characters stay as written.
  const auto quoted = nlohmann::json(std::string(start))
                          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The ellipsis goes after the closing quote when the text was cut. For example, a 50-character
  // name shows its first 40 characters quoted, followed by "…".
  return start.size() < text.size() ? quoted + "\u2026" : quoted;
}

std::optional<std::string> refuse_name(std::string_view what, std::string_view text,
                                       std::size_t max_characters) {
  const auto fault = name_fault(text, max_characters);
  if (!fault) return std::nullopt;
  if (*fault == NameFault::TooLong) {
    return fmt::format("{} {} is longer than {} characters", what, shown(text), max_characters);
  }
  return fmt::format("{} {} holds a control character", what, shown(text));
}

}  // namespace tarnwick::storage::plain_names
