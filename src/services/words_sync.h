#pragma once

#include <string_view>

#include "base/error.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::services::words_sync {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::services::words_sync";

// Reconciles the active account's words document with the account service's copy, once, and never
// merges: a document with local changes (`dirty`) is pushed, otherwise a strictly newer server
// copy replaces it ("words:updated", then "settings:updated"). Runs may overlap; a write-back never
// replaces a save that landed after the run read the document, nor clears that save's `dirty`.

// Starts `sync_words` as a task on the async runtime and returns at once. The triggers (start-up,
// the words commands, a sign-in) call this and never learn the outcome. Thread-safe.
void spawn_words_sync(shell::App& app);

// The task body: runs `sync_words_inner` and logs its failure as the warning
// "words sync failed: <text>". Blocks on the keychain, the files and the network.
void sync_words(shell::App& app);

// One pass. Without a saved session (or when it cannot be renewed) it ends quietly; a failed
// push, pull or save is a `Sync` error with the failing step's text. Blocks like `sync_words`.
error::AppResult<void> sync_words_inner(shell::App& app);

}  // namespace tarnwick::services::words_sync
