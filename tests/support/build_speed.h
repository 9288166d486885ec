#pragma once

namespace tarnwick::testing {

// How many times as long the program of this build takes for the same work as the debug build,
// for the few bounds a test must hold the program to: the sanitized build checks every memory
// access, and its quit checks for leaks as well.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int BUILD_SLOWDOWN = 3;
#else
inline constexpr int BUILD_SLOWDOWN = 1;
#endif

}  // namespace tarnwick::testing
