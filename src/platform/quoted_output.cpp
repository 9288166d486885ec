/*
 * Copies up to QUOTED_OUTPUT_LIMIT bytes, escaping all but printable ASCII other than backslash
 * and backtick, so "a\nb" becomes "a\x0ab".
 */
#include "platform/quoted_output.h"

#include <fmt/format.h>

namespace tarnwick::platform {

std::string quoted_output(std::string_view output) {
  std::string quoted;
  for (const char c : output.substr(0, QUOTED_OUTPUT_LIMIT)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '`') {
      quoted += c;
    } else {
      quoted += fmt::format("\\x{:02x}", byte);
    }
  }
  // Output of exactly 80 bytes gets no ellipsis.
  if (output.size() > QUOTED_OUTPUT_LIMIT) quoted += "…";
  return quoted;
}

}  // namespace tarnwick::platform
