#pragma once

#include <array>
#include <string_view>

#include "shell/command_authority.h"

namespace tarnwick::config {

// The window labels every grant names: the four declared windows, the two the app opens on
// demand, and "settings", which no window carries.
inline constexpr std::array<std::string_view, 7> GRANTED_WINDOWS = {
    "bubble", "main", "notch", "onboarding", "review", "settings", "whats-new"};

// The shell operations the program's own pages may call, and the addresses the opener may open
// for them. Nothing is granted to pages from elsewhere.
shell::Grants page_permissions();

}  // namespace tarnwick::config
