/*
 * Guards the parsing of outside JSON. One pass counts bracket depth outside strings and refuses
 * over-deep text before nlohmann builds any tree. Text that passes is handed to nlohmann, and any
 * exception becomes a ParseError without nlohmann's tag.
 */
#include "base/json_input.h"

namespace tarnwick::json_input {

bool nests_too_deeply(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character, a quote included, never ends the string
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        // Stops at the first bracket that reaches depth MAX_DEPTH + 1. For example, 129 opening
        // brackets in a row fail without scanning the rest.
        if (++depth > MAX_DEPTH) return true;
        break;
      case ']':
      case '}':
        // A stray closer in invalid text never takes depth below zero. The parser then reports
        // that text itself.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

std::expected<nlohmann::json, ParseError> parse(std::string_view text) {
  if (nests_too_deeply(text)) {
    return std::unexpected(ParseError{ParseError::Kind::TooDeep, std::string(TOO_DEEP)});
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    // nlohmann's texts open with "[json.exception.parse_error.101] "; the rest says what was wrong.
    std::string_view message = error.what();
    if (const auto end = message.find("] ");
        message.starts_with("[json.exception") && end != message.npos) {
      message.remove_prefix(end + 2);
    }
    return std::unexpected(ParseError{ParseError::Kind::Invalid, std::string(message)});
  }
}

}  // namespace tarnwick::json_input
