/*
 * Serves the review panel: reads the transcript awaiting review, saves the user's edits, copies or
 * pastes the edited text, and dismisses the review. The pending review lives in AppState's
 * pending_review behind a poisoning lock. Each function takes that lock only to compare the id,
 * copy out the identity or paste target, or reset the record, and works on the account's history
 * afterwards. Most functions answer a poisoned lock with AppError::invalid; clearing and
 * dismissing just skip the reset. Copy and paste always save first, so a blank or stale edit stops
 * before reaching the clipboard.
 */
#include "commands/review.h"

#include <utility>

#include "base/error.h"
#include "base/event_names.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "dictation/app_state.h"
#include "dictation/backends.h"
#include "panels/panels.h"
#include "runtime/poisoning_mutex.h"
#include "shell/app.h"
#include "shell/events.h"
#include "storage/db.h"
#include "storage/settings.h"
#include "text/paste.h"
#include "text/paste_app_error.h"
#include "text/unicode.h"

namespace tarnwick::commands::review {

namespace {

using text::paste::PasteError;

constexpr const char* NOT_FOUND = "Pending transcript not found";
constexpr const char* TARGET_GONE = "The original paste target is no longer available";
constexpr const char* PASTE_TASK_LOST = "paste task ended without a result";

std::unexpected<error::AppError> poisoned() {
  return std::unexpected(error::AppError::invalid(std::string(runtime::PoisonedLock::MESSAGE)));
}

error::AppResult<nlohmann::ordered_json> get_pending_review(shell::App& app,
                                                            tarnwick::dictation::AppState& state) {
  storage::models::TranscriptIdentity identity;
  {
    // The lock lives only in this block. The identity is copied out so that the history lookup
    // below runs without holding it.
    auto pending = state.pending_review.lock();
    if (!pending) return poisoned();
    // No pending review is not an error: the command answers null.
    if (!**pending) return nullptr;
    identity = (**pending)->identity();
  }
  // Another row that has the id in a history started since is not the one under review.
  auto history = TRY(tarnwick::dictation::account_history(state));
  auto record = history->find_transcript(identity);
  // A database failure and an absent row are distinct errors: the first goes through from_db, the
  // second is the invalid NOT_FOUND message.
  if (!record) return std::unexpected(error::AppError::from_db(record.error()));
  if (!*record) return std::unexpected(error::AppError::invalid(NOT_FOUND));
  // Tone comes from the current settings, not the row. The language is chosen by
  // effective_review_language from the output-language setting and the language stored with the
  // row.
  const auto settings = storage::settings::load_settings(app);
  return to_json(ReviewPayload{
      .id = (*record)->id,
      .text = (*record)->final_text,
      .word_count = (*record)->word_count,
      .duration_secs = (*record)->duration_secs,
      .tone = settings.tone,
      .language = effective_review_language(settings.output_language, (*record)->language),
  });
}

error::AppResult<void> copy_review_transcript(shell::App& app, tarnwick::dictation::AppState& state,
                                              int64_t id, const std::string& text) {
  // Saving also checks that the id is still pending and that the text is not blank; when it fails,
  // nothing is copied.
  if (auto saved = save_review_text(app, state, id, text); !saved) {
    return std::unexpected(std::move(saved).error());
  }
  // When the copy fails, the edit stays saved and only the clipboard error is returned.
  if (auto copied = text::paste::copy_to_clipboard(app, text); !copied) {
    return std::unexpected(text::paste::to_app_error(std::move(copied).error()));
  }
  return {};
}

// The pending transcript's paste target, as a second reference that leaves the record in place.
error::AppResult<text::focus::DictationSink> pending_sink(tarnwick::dictation::AppState& state,
                                                          int64_t id) {
  auto pending = state.pending_review.lock();
  if (!pending) return poisoned();
  // The lock was released after the save, so a newer dictation may have replaced the pending
  // review meanwhile. Both that case and an empty slot answer TARGET_GONE.
  if (!**pending || (**pending)->transcript_id != id) {
    return std::unexpected(error::AppError::invalid(TARGET_GONE));
  }
  return (**pending)->sink.retain();
}

// Forgets the pending review once its text reached its target, unless a newer dictation has
// put its own transcript there meanwhile.
void clear_pending_review(tarnwick::dictation::AppState& state, int64_t id) {
  // The check and the reset happen under one lock, so a review installed between the paste and
  // here is kept. A poisoned lock skips the reset silently.
  if (auto pending = state.pending_review.lock();
      pending && **pending && (**pending)->transcript_id == id) {
    (*pending)->reset();
  }
}

// True when pasted into the target application, false when the text is only on the clipboard.
error::AppResult<bool> paste_review_transcript(shell::App& app,
                                               tarnwick::dictation::AppState& state, int64_t id,
                                               const std::string& text) {
  // The paste happens only for an edit that was stored, with its id still pending.
  if (auto saved = save_review_text(app, state, id, text); !saved) {
    return std::unexpected(std::move(saved).error());
  }
  auto sink = pending_sink(state, id);
  if (!sink) return std::unexpected(std::move(sink).error());
  // For a target inside this app's own window, no synthetic paste is sent. The text only goes to
  // the clipboard, the review stays pending and the answer is false.
  if (sink->in_app_window()) {
    if (auto copied = text::paste::copy_to_clipboard(app, text); !copied) {
      return std::unexpected(text::paste::to_app_error(std::move(copied).error()));
    }
    return false;
  }
  // The review paste always asks for the synthetic paste, whatever the auto-paste setting.
  auto pasted =
      text::paste::paste_on_blocking_pool(app, text, /*auto_paste=*/true, std::move(*sink)).recv();
  // recv yields nothing when the pool task ended without sending a result; that is reported as a
  // paste error with PASTE_TASK_LOST.
  if (!pasted) return std::unexpected(error::AppError::paste(PASTE_TASK_LOST, nullptr));
  // Only a successful paste clears the pending review, and only if it is still this id's.
  if (*pasted) {
    clear_pending_review(state, id);
    return true;
  }
  // Clipboard and Paste failures break out and are returned as AppErrors through to_app_error. In
  // every failure case the pending review stays.
  switch (pasted->error().kind) {
    case PasteError::Kind::AccessibilityDenied:
    case PasteError::Kind::Message:
      return false;  // the text is on the clipboard; the review stays
    case PasteError::Kind::Clipboard:
    case PasteError::Kind::Paste:
      break;
  }
  return std::unexpected(text::paste::to_app_error(std::move(*pasted).error()));
}

void dismiss_review(shell::App& app, tarnwick::dictation::AppState& state) {
  // Resets whatever review is pending, whatever its id, then hides the panel. A poisoned lock
  // skips the reset, but the panel is still hidden.
  if (auto pending = state.pending_review.lock()) (*pending)->reset();
  panels::hide_logged(app, panels::PanelWindow::ReviewPanel);
}

// Runs `body` with the app state, or answers the state's own failure.
template <typename Body>
bindings::CommandFn with_state(Body body) {
  return [body = std::move(body)](bindings::Call& call) -> bindings::CommandOutcome {
    auto state = call.state<dictation::AppState>();
    if (!state) return std::unexpected(state.error());
    return body(call, state->get());
  };
}

// The "id" and "text" arguments of the commands that change the pending transcript.
struct IdAndText {
  int64_t id;
  std::string text;
};
error::AppResult<IdAndText> id_and_text(bindings::Call& call) {
  // The id is read as a 32-bit integer and widened to int64_t. A missing or ill-typed id is
  // reported before the text is read.
  auto id = call.arg<int32_t>("id");
  if (!id) return std::unexpected(id.error());
  auto text = call.arg<std::string>("text");
  if (!text) return std::unexpected(text.error());
  return IdAndText{*id, std::move(*text)};
}

}  // namespace

error::AppResult<storage::models::TranscriptIdentity> ensure_pending_review(
    tarnwick::dictation::AppState& state, int64_t id) {
  auto pending = state.pending_review.lock();
  if (!pending) return poisoned();
  // An empty slot and a different transcript_id both answer NO_LONGER_AWAITING.
  if (!**pending || (**pending)->transcript_id != id) {
    return std::unexpected(error::AppError::invalid(NO_LONGER_AWAITING));
  }
  return (**pending)->identity();
}

error::AppResult<storage::models::TranscriptRecord> pending_transcript(
    tarnwick::dictation::AppState& state, int64_t id) {
  // The lock is not held past this call, so the row is looked up by the identity copied out. A
  // history that now has another dictation under the same id answers NOT_IN_HISTORY instead of
  // returning that row.
  auto identity = ensure_pending_review(state, id);
  if (!identity) return std::unexpected(std::move(identity).error());
  auto history = TRY(tarnwick::dictation::account_history(state));
  auto record = history->find_transcript(*identity);
  if (!record) return std::unexpected(error::AppError::from_db(record.error()));
  if (!*record) return std::unexpected(error::AppError::invalid(NOT_IN_HISTORY));
  return std::move(**record);
}

error::AppResult<storage::models::TranscriptRecord> save_review_text(
    shell::App& app, tarnwick::dictation::AppState& state, int64_t id, std::string_view text) {
  auto identity = ensure_pending_review(state, id);
  if (!identity) return std::unexpected(std::move(identity).error());
  // The pending check comes first, so a stale id reports NO_LONGER_AWAITING even for blank text.
  // Blank means empty after trimming: for example "  " is refused, while " hi " is stored with its
  // spaces.
  if (text::unicode::trim(text).empty()) {
    return std::unexpected(error::AppError::invalid(EMPTY_TEXT));
  }
  // The row is checked in the edit itself: a history set aside between a check and the write
  // would have the write land on the fresh history's row of that id.
  auto history = TRY(tarnwick::dictation::account_history(state));
  auto updated = history->update_identified_transcript_text(*identity, text);
  if (!updated) return std::unexpected(error::AppError::from_db(updated.error()));
  if (!*updated) return std::unexpected(error::AppError::invalid(NOT_IN_HISTORY));
  // Emitted only once the row has changed; a failed or missed update emits nothing.
  events::emit_logged(app, event_names::TRANSCRIPT_UPDATED);
  return std::move(**updated);
}

void register_commands(bindings::CommandTable& table) {
  using bindings::Call;
  using bindings::CommandOutcome;
  using bindings::Execution;
  using tarnwick::dictation::AppState;

  table.add(bindings::command_names::GET_PENDING_REVIEW, Execution::Sync,
            with_state([](Call& call, AppState& state) -> CommandOutcome {
              return get_pending_review(call.app(), state);
            }));
  // On the runtime: an edit that meets the history in use waits for it, which the main thread
  // never does. The page sends its edits one after the other.
  table.add(bindings::command_names::UPDATE_REVIEW_TRANSCRIPT, Execution::Async,
            with_state([](Call& call, AppState& state) -> CommandOutcome {
              auto args = id_and_text(call);
              if (!args) return std::unexpected(args.error());
              auto saved = save_review_text(call.app(), state, args->id, args->text);
              if (!saved) return std::unexpected(saved.error());
              return storage::models::to_json(*saved);
            }));
  table.add(bindings::command_names::COPY_REVIEW_TRANSCRIPT, Execution::Sync,
            with_state([](Call& call, AppState& state) -> CommandOutcome {
              auto args = id_and_text(call);
              if (!args) return std::unexpected(args.error());
              auto copied = copy_review_transcript(call.app(), state, args->id, args->text);
              if (!copied) return std::unexpected(copied.error());
              return nullptr;
            }));
  // Async: the paste runs on the blocking pool, and this call waits for its result with recv. It
  // answers true when pasted, false when the text was left on the clipboard.
  table.add(bindings::command_names::PASTE_REVIEW_TRANSCRIPT, Execution::Async,
            with_state([](Call& call, AppState& state) -> CommandOutcome {
              auto args = id_and_text(call);
              if (!args) return std::unexpected(args.error());
              auto pasted = paste_review_transcript(call.app(), state, args->id, args->text);
              if (!pasted) return std::unexpected(pasted.error());
              return *pasted;
            }));
  table.add(bindings::command_names::DISMISS_REVIEW, Execution::Sync,
            with_state([](Call& call, AppState& state) -> CommandOutcome {
              dismiss_review(call.app(), state);
              return nullptr;
            }));
  // Not wrapped in with_state: add_review_vocabulary looks up the AppState itself and goes on
  // without the account check when there is none.
  table.add(bindings::command_names::ADD_REVIEW_VOCABULARY, Execution::Sync,
            [](Call& call) -> CommandOutcome {
              auto term = call.arg<std::string>("term");
              if (!term) return std::unexpected(term.error());
              auto added = add_review_vocabulary(call.app(), *term);
              if (!added) return std::unexpected(added.error());
              return *added;
            });
}

}  // namespace tarnwick::commands::review
