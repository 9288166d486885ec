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

// Waits for the next task of `tasks` to finish; false when none is left. A task that ended in an
// error is logged as "{label} failed: {error}", one that threw as "{label} task panicked: {why}";
// successes and aborted tasks are no error. Never fails.
bool wait_for_next_transcription(PartTaskSet& tasks, std::string_view label);

// Waits for every task of `tasks`, in the order they finish, until the set is empty, each logged
// as `wait_for_next_transcription` logs it.
void wait_for_transcriptions(PartTaskSet& tasks, std::string_view label);

}  // namespace tarnwick::services::streaming_transcript
