#pragma once

#include <filesystem>

namespace tarnwick {

// Replaces this process with a fresh run of `program` with the same options, without the links it
// was opened with (those were handled already). `program` is named by path, so after an update the
// installed build starts, not the replaced one this process still runs. Returns only when that
// fails, with the exit code to end with.
int relaunch(const std::filesystem::path& program, int argc, char** argv);

// The program a restart runs: the bundle's `bin/tarnwick` when this copy runs from an application
// bundle, else the running executable. Read it at start: once an update has replaced the bundle,
// the running executable's own path names the removed copy.
std::filesystem::path restart_program();

}  // namespace tarnwick
