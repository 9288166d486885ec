/*
 * Keeps one ServiceLine per App in the app's state, built on the first call to service_line.
 */
#include "shell/service_line.h"

#include <memory>

#include "shell/app.h"

namespace tarnwick::shell {

namespace {

struct ServiceLine {
  explicit ServiceLine(App& app)
      : jobs(app.runtime(), SERVICE_JOBS_AT_ONCE, app.shutdown_token()) {}

  runtime::JobQueue jobs;
};

}  // namespace

runtime::JobQueue& service_line(App& app) {
  if (auto line = app.try_state<ServiceLine>()) return line->jobs;
  (void)app.manage(std::make_shared<ServiceLine>(app));  // or a caller racing this one did
  // Read back instead of using the new line, because manage may have kept another caller's.
  return app.state<ServiceLine>().jobs;
}

}  // namespace tarnwick::shell
