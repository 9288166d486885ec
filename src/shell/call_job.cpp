/*
 * Wraps a page's shell operation as a runtime job whose failure still answers the page: `call_job`
 * names the job for the log and turns an exception into a rejection, and `run_call_job` picks the
 * pool by `pool`.
 */
#include "shell/call_job.h"

#include <fmt/format.h>

#include <utility>

#include "shell/app.h"

namespace tarnwick::shell {

runtime::JobInfo call_job(std::string what, Responder responder) {
  return runtime::JobInfo{.what = std::move(what),
                          .on_throw = [responder = std::move(responder)](const std::string& why) {
                            // Example: an exception whose text is "disk full" answers the page
                            // "Something went wrong: disk full".
                            responder.reject(fmt::format("{}{}", CALL_FAILED_UNEXPECTEDLY, why));
                          }};
}

void run_call_job(App& app, const Invocation& call, CallPool pool, runtime::ThreadPool::Job job) {
  auto info = call_job(fmt::format("shell operation {}", call.command), call.responder);
  const bool started = pool == CallPool::Tasks
                           ? app.runtime().spawn(std::move(job), std::move(info))
                           : app.runtime().spawn_blocking(std::move(job), std::move(info));
  // When the spawn fails, this is the page's only answer.
  if (!started) call.responder.reject(std::string(RUNTIME_SHUTTING_DOWN));
}

}  // namespace tarnwick::shell
