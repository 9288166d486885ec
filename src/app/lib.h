#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::shell {
class App;
}

namespace tarnwick {

// How the process was started.
struct LaunchOptions {
  // Print "TarnWick <version>" and end, touching nothing: an update asks a staged program this
  // before installing it.
  bool version = false;
  // Print the release channel the build follows ("dev", "beta" or "stable") and end, touching
  // nothing: the version alone does not tell a developer build, which an update must not take
  // for a build of another channel.
  bool release_channel = false;
  // Headless even when a display is present.
  bool headless = false;
  // The JSON-lines channel on standard input and output; always there when headless.
  bool stdio = false;
  // Replaces the build-time account-service address (development and tests only).
  std::optional<std::string> api_base;
  // Replace the update host and the updater's minisign public key (development only).
  std::optional<std::string> update_base;
  std::optional<std::string> update_pubkey;
  // Links of the app's own scheme that the desktop opened the app with.
  std::vector<std::string> urls;
};

std::expected<LaunchOptions, std::string> parse_launch_options(
    const std::vector<std::string>& args);

// The process entry: the self-check when TARNWICK_SELF_TEST is set, otherwise the app.
// Gives the process's exit code.
int run(int argc, char** argv);

// The secure-storage self-check mode: one line on standard error, exit code 0 or 1.
int run_self_test();

// Runs once start-up has gone through, on the main thread.
using StartedHook = std::move_only_function<void(shell::App&)>;

// The setup step: runs once on the main thread when the loop is ready. An error ends start-up.
// A history that is in use elsewhere or out of reach is waited for before start-up goes on, with
// the loop running (App::defer_setup); `started` runs at the end of start-up either way.
std::expected<void, std::string> setup(shell::App& app, StartedHook started);

}  // namespace tarnwick
