#include "services/streaming_transcript/part_tasks.h"

#include "base/log.h"
#include "services/streaming_transcript.h"

namespace tarnwick::services::streaming_transcript {

bool wait_for_next_transcription(PartTaskSet& tasks, std::string_view label) {
  auto outcome = tasks.join_next();
  if (!outcome) return false;
  // Stopped by whoever owns the transcript (a quit, as a rule): the part is left to a later
  // retry, which is no failure.
  if (!*outcome && outcome->error() == PartTaskSet::CANCELLED) {
    log::debug(LOG_TARGET, "{} task stopped before its end", label);
  } else if (!*outcome) {
    log::error(LOG_TARGET, "{} task panicked: {}", label, outcome->error());
  } else if (!**outcome) {
    log::error(LOG_TARGET, "{} failed: {}", label, (*outcome)->error());
  }
  return true;
}

void wait_for_transcriptions(PartTaskSet& tasks, std::string_view label) {
  while (wait_for_next_transcription(tasks, label)) {
  }
}

}  // namespace tarnwick::services::streaming_transcript
