#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// The Linux application bundle: one folder (`TarnWick/` as unpacked) holding the program at
// `bin/tarnwick`, its desktop entry and icons, and the marker file `.bundle` naming the bundle
// identifier. An update replaces such a folder whole, so only a folder that says it is one may be
// replaced: anything else (a build tree, `~/.local/bin`) holds files that are not ours.
inline constexpr std::string_view BUNDLE_MARKER = ".bundle";
// What the marker holds: the application's identifier (checked against the configured one where
// both are in view, since the platform layer sits below the configuration).
inline constexpr std::string_view BUNDLE_IDENTIFIER = "com.brisendal.tarnwick";
inline constexpr std::string_view BUNDLE_PROGRAM = "bin/tarnwick";
// How the program names itself before its version, answering `--version`.
inline constexpr std::string_view PROGRAM_NAME = "TarnWick";

// What the user reads when this copy cannot update itself.
inline constexpr std::string_view NOT_IN_A_BUNDLE =
    "This copy of TarnWick is not running from its application folder, so it cannot update "
    "itself. Download the new version, unpack it and start TarnWick/bin/tarnwick.";

// Fails unless `folder` holds a plain-file marker naming this program's bundle identifier.
[[nodiscard]] std::expected<void, std::string> check_bundle(const std::filesystem::path& folder);

// How long the program of a staged bundle has to answer its version and channel, in one run: a
// start of a large program on a busy, slow machine takes seconds, and a sanitized build (the
// tests') several times as long.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::chrono::milliseconds PROGRAM_ANSWER_LIMIT{90'000};
#else
inline constexpr std::chrono::milliseconds PROGRAM_ANSWER_LIMIT{30'000};
#endif

// What an update's package must hold to be installed: a build of this version, following this
// release channel ("dev", "beta" or "stable": the wire names, since the platform layer sits below
// the configuration). A developer build may carry any version, so only its own answer tells it
// from a build of another channel.
struct ExpectedBuild {
  std::string_view version;
  std::string_view channel;
};

// Fails unless `folder` is a bundle that can start as the build `expected`: it holds the marker
// (check_bundle) and, in a plain `bin` folder, a plain file `tarnwick` (not a link) that its owner
// may run, which, asked `--version --release-channel`, answers within PROGRAM_ANSWER_LIMIT exactly
// "TarnWick <version>" and the channel, a line each, and nothing more. Runs that program (only for
// a package whose signature was verified), and ends whatever it started. An answer that is refused
// is quoted escaped (quoted_output).
[[nodiscard]] std::expected<void, std::string> check_runnable_bundle(
    const std::filesystem::path& folder, const ExpectedBuild& expected);

// The bundle this program was started from: the folder above the `bin/` that holds the running
// executable, or an empty path when the executable cannot be found. Whether it is a bundle at all
// is check_bundle's to say. Read it at start: once an update has replaced the bundle, the running
// executable's own path names the removed copy.
std::filesystem::path running_bundle();

// The program a restart runs: the bundle's `bin/tarnwick`, by path, so the installed build starts.
std::filesystem::path bundle_program(const std::filesystem::path& bundle);

}  // namespace tarnwick::platform
