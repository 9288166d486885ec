#include "services/streaming_transcript/part_tasks.h"

#include "base/log.h"
#include "services/streaming_transcript.h"

namespace tarnwick::services::streaming_transcript {

void wait_for_transcriptions(PartTaskSet& tasks, std::string_view label) {
  while (auto outcome = tasks.join_next()) {
    if (!*outcome) {
      log::error(LOG_TARGET, "{} task panicked: {}", label, outcome->error());
    } else if (!**outcome) {
      log::error(LOG_TARGET, "{} failed: {}", label, (*outcome)->error());
    }
  }
}

}  // namespace tarnwick::services::streaming_transcript
