#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tarnwick::json_input {

// JSON from outside the process (the pages' channel, files a user can edit, the account service's
// answers) is read only through here. nlohmann/json copies, compares and writes values
// recursively, so a value nested thousands deep would overflow the stack long after it was
// accepted; such input is refused before any tree exists. No format of ours nests past a handful.
inline constexpr std::size_t MAX_DEPTH = 128;
inline constexpr std::string_view TOO_DEEP = "JSON nested too deeply";

struct ParseError {
  enum class Kind { Invalid, TooDeep };
  Kind kind;
  std::string message;  // the parser's text without its "[json.exception...] " tag, or TOO_DEEP
};

// True when arrays and objects in `text` nest deeper than MAX_DEPTH. Linear, with no allocation;
// exact for valid JSON, and on other text at worst names a different fault than the parser would.
bool nests_too_deeply(std::string_view text);

// One JSON value followed only by white space, at most MAX_DEPTH deep.
std::expected<nlohmann::json, ParseError> parse(std::string_view text);

}  // namespace tarnwick::json_input
