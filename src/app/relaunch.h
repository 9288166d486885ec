#pragma once

namespace tarnwick {

// Replaces this process with a fresh run of the same program and options, without the links it
// was opened with (those were handled already). Returns only when that fails, with the exit code
// to end with.
int relaunch(int argc, char** argv);

}  // namespace tarnwick
