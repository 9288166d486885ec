#pragma once

#include <chrono>

namespace tarnwick::testing {

// How many times as long the program of this build takes for the same work as the debug build,
// for the few bounds a test must hold the program to: the sanitized build checks every memory
// access, and its quit checks for leaks as well.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int BUILD_SLOWDOWN = 3;
#else
inline constexpr int BUILD_SLOWDOWN = 1;
#endif

// What the end of this build's program adds to an orderly quit that waits for nothing: the
// sanitized build checks the whole heap for leaks as it ends. A quit bound adds it to what the
// test allows rather than multiplying that allowance, so that a quit that waited for something it
// must not (an upload, a history in use) fails the bound in every build that CI runs.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::chrono::seconds QUIT_SLACK{3};
#else
inline constexpr std::chrono::seconds QUIT_SLACK{0};
#endif

}  // namespace tarnwick::testing
