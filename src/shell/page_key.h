#pragma once

#include <string>
#include <string_view>

namespace tarnwick::shell {

// The secret the shell hands its own pages at launch; every page call must carry it, so that a
// script that found its way into a web view some other way cannot reach the program.
std::string make_page_key();

// Compares in constant time, so the key cannot be guessed a character at a time.
bool page_key_matches(std::string_view expected, std::string_view given);

}  // namespace tarnwick::shell
