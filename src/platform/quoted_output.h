#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// How much of a program's output an error quotes.
inline constexpr std::size_t QUOTED_OUTPUT_LIMIT = 80;

// A program's output as an error quotes it between backticks: printable ASCII as it is, and each
// other byte (a control byte, a byte of another script, of no script), a backslash and a backtick
// as \xNN, so the quote shows every byte for what it is and can neither end early nor stir the
// terminal or page that shows it; past QUOTED_OUTPUT_LIMIT bytes, cut short with "…". Pure.
std::string quoted_output(std::string_view output);

}  // namespace tarnwick::platform
