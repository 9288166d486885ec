#pragma once

#include <cstddef>

#include "runtime/job_queue.h"

namespace tarnwick::shell {

class App;

// How many jobs of the service line run at once. Each waits on one request at a time, or leads
// narrower lines whose jobs do (a retry sends two uploads at once), so this bounds the app's
// requests in flight and the threads that wait on them, however many calls the pages make.
inline constexpr std::size_t SERVICE_JOBS_AT_ONCE = 4;

// The app's one line of work that waits on a server (the account service, the update host) for a
// page or for the app itself: SERVICE_JOBS_AT_ONCE of its jobs run on the runtime's workers at a
// time, in the order they came, and any number of others wait in it without holding a thread. The
// narrower lines of the transcript retries and of the queued deletions take their turns in it. A
// quit drops what still waits, each job answering its caller as it is destroyed, and requests the
// running ones' stop; nothing waits for them. Made on first use; thread-safe.
runtime::JobQueue& service_line(App& app);

}  // namespace tarnwick::shell
