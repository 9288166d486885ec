#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "runtime/semaphore.h"
#include "runtime/task_set.h"

namespace tarnwick::services::streaming_transcript {

// How many parts of one recording session may be uploading at once.
inline constexpr std::size_t UPLOAD_PERMITS = 2;

// The upload limit of one recording session (UPLOAD_PERMITS permits, granted in request order).
using UploadLimiter = runtime::Semaphore;
// The part tasks of one session; each ends in success or an error text. Destroying it aborts them.
using PartTaskSet = runtime::TaskSet<std::expected<void, std::string>>;

// Waits for every task of `tasks`, in the order they finish, until the set is empty. A task that
// ended in an error is logged as "{label} failed: {error}", one that threw or was aborted as
// "{label} task panicked: {why}"; successes are not logged. Never fails.
void wait_for_transcriptions(PartTaskSet& tasks, std::string_view label);

}  // namespace tarnwick::services::streaming_transcript
