/*
 * Builds the history row a page names from the call's "id" and "sessionId" arguments. A missing or
 * mistyped argument fails through TRY before any row is formed.
 */
#include "commands/transcript_row.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/try.h"
#include "bindings/dispatcher.h"

namespace tarnwick::commands {

error::AppResult<storage::models::TranscriptIdentity> transcript_row(const bindings::Call& call) {
  const int32_t id = TRY(call.arg<int32_t>("id"));
  auto session_id = TRY(call.arg<std::optional<std::string>>("sessionId"));
  return storage::models::TranscriptIdentity{.id = id, .session_id = std::move(session_id)};
}

}  // namespace tarnwick::commands
