#pragma once

#include <pthread.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

#include "shell/config.h"

namespace tarnwick::config {

// The stack of the thread the context is built on: building it materialises every constant at
// once, deeper than a small default stack would allow.
inline constexpr std::size_t CONTEXT_THREAD_STACK = 8 * 1024 * 1024;

// Why the context could not be made: the one line for standard error, and the process's exit
// code (always 101).
struct ContextFailure {
  std::string message;
  int exit_code = 101;
};

using ContextBuild = std::function<shell::AppConfig()>;

// Runs `build` (the generated context, `inner`) once on a new thread with an 8 MiB stack and
// waits for it. Blocks the caller; the result moves back to it.
[[nodiscard]] std::expected<shell::AppConfig, ContextFailure> build_context_on_thread(
    ContextBuild build);

// Writes the failure's line on standard error and gives the exit code start-up ends with.
[[nodiscard]] int report_context_failure(const ContextFailure& failure);

// As build_context_on_thread, with `create` starting the thread in place of pthread_create, so a
// test can make thread creation fail.
using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
[[nodiscard]] std::expected<shell::AppConfig, ContextFailure> build_context_on_thread_for_testing(
    ContextBuild build, ThreadCreate create);

}  // namespace tarnwick::config
