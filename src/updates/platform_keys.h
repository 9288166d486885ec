#pragma once

#include <array>
#include <string_view>

// The system and processor this program was built for, as update manifests spell them.
#if defined(__APPLE__)
#define TARNWICK_UPDATE_SYSTEM "darwin"
#elif defined(__linux__)
#define TARNWICK_UPDATE_SYSTEM "linux"
#else
#error "no update platform name for this system"
#endif

#if defined(__aarch64__)
#define TARNWICK_UPDATE_PROCESSOR "aarch64"
#elif defined(__x86_64__)
#define TARNWICK_UPDATE_PROCESSOR "x86_64"
#else
#error "no update platform name for this processor"
#endif

namespace tarnwick::updates {

// The manifest's platform keys for this build, most specific first (for example
// "linux-x86_64-app", then "linux-x86_64"): the first one with an entry names the package.
inline constexpr std::array<std::string_view, 2> PLATFORM_KEYS = {
    TARNWICK_UPDATE_SYSTEM "-" TARNWICK_UPDATE_PROCESSOR "-app",
    TARNWICK_UPDATE_SYSTEM "-" TARNWICK_UPDATE_PROCESSOR};

}  // namespace tarnwick::updates
