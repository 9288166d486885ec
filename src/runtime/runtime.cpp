/*
 * Builds the runtime's two pools, each capped at 64 threads, and names each job by its source
 * location for the log. Shutdown stops the task pool before the blocking pool, since tasks may
 * still queue blocking jobs while they drain.
 */
#include "runtime/runtime.h"

#include <fmt/format.h>

namespace tarnwick::runtime {

namespace {
constexpr std::size_t MAX_WORKER_THREADS = 64;
constexpr std::size_t MAX_BLOCKING_THREADS = 64;
}  // namespace

Runtime::Runtime()
    : blocking_("tw-blocking", MAX_BLOCKING_THREADS), workers_("tw-worker", MAX_WORKER_THREADS) {}

JobInfo Runtime::started_at(std::source_location where) {
  return JobInfo{.what = fmt::format("the job started at {}:{} ({})", where.file_name(),
                                     where.line(), where.function_name())};
}

void Runtime::shutdown() {
  workers_.shutdown();
  blocking_.shutdown();
}

void Runtime::wait_idle_for_testing() {
  workers_.wait_idle_for_testing();
  blocking_.wait_idle_for_testing();
}

}  // namespace tarnwick::runtime
