#pragma once

#include <string_view>

namespace tarnwick::services::whats_new {

// The changelog compiled into the program (CHANGELOG.md at build time), as Markdown.
std::string_view changelog_text();

}  // namespace tarnwick::services::whats_new
