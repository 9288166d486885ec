#pragma once

#include <string>
#include <string_view>

#include "runtime/thread_pool.h"
#include "shell/invocation.h"

namespace tarnwick::shell {

class App;

// The start of the answer a page gets when the job behind its call ended by an exception; the
// exception's text follows.
inline constexpr std::string_view CALL_FAILED_UNEXPECTEDLY = "Something went wrong: ";
// The answer a page gets when its call's job could not be started.
inline constexpr std::string_view RUNTIME_SHUTTING_DOWN = "the runtime is shutting down";

// How the runtime names the job of a page's call in the log (`what`), and how it answers
// `responder` should the job end by an exception: the page would otherwise wait for good.
runtime::JobInfo call_job(std::string what, Responder responder);

// Which of the runtime's pools a call's job runs on.
enum class CallPool {
  Tasks,     // network and other long work
  Blocking,  // short blocking work: the desktop's opener, files, the clipboard
};

// Runs `job` for the shell operation `call` off the thread that delivered it. The page is always
// answered: by the job, by the failure should the job end by an exception, or at once with
// RUNTIME_SHUTTING_DOWN when the job cannot be started. Thread-safe.
void run_call_job(App& app, const Invocation& call, CallPool pool, runtime::ThreadPool::Job job);

}  // namespace tarnwick::shell
