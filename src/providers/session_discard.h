#pragma once

#include <string>

#include "providers/error.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::providers {

// Asks the account service to forget the server-side state of a cancelled or deleted recording
// session: DELETE "/v1/transcribe/session/<session_id>" on AppState's client, after making the
// saved session fresh. One request, no retry. Blocks; call from a runtime worker. Failures:
// - the session cannot be made fresh: `Unauthorized` with that failure's text ("Not signed in");
// - no valid session, or an answer 401: `ProviderError::unauthorized()`;
// - no answer: `Request`, "Failed to discard hosted transcription: <client error>";
// - another status outside 200 to 299: `Response`,
//   "Failed to discard hosted transcription (<status text>): <body text>".
error::ProviderResult<void> discard_transcription_session(shell::App& app, std::string session_id);

}  // namespace tarnwick::providers
