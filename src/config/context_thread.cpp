/*
 * Runs a context-building function on its own pthread with an 8 MiB stack and blocks until it
 * finishes. Job carries the function in and either the built context or an error text out. run_job
 * catches every exception, so nothing leaves the thread's start routine. The attributes guard
 * destroys the initialised attributes on every return after pthread_attr_init succeeds.
 */
#include "config/context_thread.h"

#include <cstdio>
#include <exception>
#include <optional>

namespace tarnwick::config {

namespace {

struct Job {
  ContextBuild build;
  std::optional<shell::AppConfig> context;
  std::string failure;
};

void* run_job(void* argument) {
  auto& job = *static_cast<Job*>(argument);
  // Nothing may escape a thread's start routine: an exception here becomes the failure line.
  try {
    job.context = job.build();
  } catch (const std::exception& error) {
    job.failure = error.what();
  } catch (...) {
    job.failure = "unknown error";
  }
  return nullptr;
}

struct AttributesGuard {
  pthread_attr_t* attributes;
  ~AttributesGuard() { pthread_attr_destroy(attributes); }
};

}  // namespace

std::expected<shell::AppConfig, ContextFailure> build_context_on_thread_for_testing(
    ContextBuild build, ThreadCreate create) {
  // Every failure to set up or start the thread reports this same message.
  const ContextFailure no_thread{"unable to create thread with 8MiB stack"};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return std::unexpected(no_thread);
  const AttributesGuard guard{&attributes};
  if (pthread_attr_setstacksize(&attributes, CONTEXT_THREAD_STACK) != 0) {
    return std::unexpected(no_thread);
  }
  Job job{std::move(build), std::nullopt, {}};
  pthread_t thread;
  if (create(&thread, &attributes, run_job, &job) != 0) return std::unexpected(no_thread);
  // The join must come before job is read: the thread writes into this stack-allocated Job, which
  // has to outlive it.
  pthread_join(thread, nullptr);
  if (!job.context) {
    return std::unexpected(
        ContextFailure{"failed to create the generated context: " + job.failure});
  }
  return std::move(*job.context);
}

int report_context_failure(const ContextFailure& failure) {
  std::fprintf(stderr, "%s\n", failure.message.c_str());
  return failure.exit_code;
}

std::expected<shell::AppConfig, ContextFailure> build_context_on_thread(ContextBuild build) {
  return build_context_on_thread_for_testing(std::move(build), pthread_create);
}

}  // namespace tarnwick::config
