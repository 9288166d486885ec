/*
 * Registers the release-notes window's three commands, all synchronous, on the whats_new service.
 * They read the notes, open the window, and dismiss it. Dismissing records the dismissal through
 * the service and then shows the main window.
 */
#include "commands/whats_new.h"

#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/command_answer.h"
#include "main_window/ui_hooks.h"
#include "services/whats_new/release_notes.h"
#include "services/whats_new/whats_new.h"

namespace tarnwick::commands::whats_new {

namespace service = tarnwick::services::whats_new;

namespace {

// The notes since the version last seen; when none are new, the running version's own.
std::vector<service::ReleaseNotes> release_notes(shell::App& app) {
  // The running version is read once and bounds both parses. The fallback parse passes no
  // last-seen version.
  const auto running = service::running_version(app);
  auto notes = service::parse_release_notes(service::last_seen_version(app), running);
  if (notes.empty()) notes = service::parse_release_notes(std::nullopt, running);
  return notes;
}

}  // namespace

void register_commands(bindings::CommandTable& table) {
  namespace names = bindings::command_names;
  using bindings::Call;
  using bindings::CommandOutcome;
  using bindings::Execution;
  // The notes go to the page through the service's own JSON form.
  table.add(names::GET_RELEASE_NOTES, Execution::Sync, [](Call& call) -> CommandOutcome {
    return service::to_json(release_notes(call.app()));
  });
  table.add(names::OPEN_WHATS_NEW_WINDOW, Execution::Sync, [](Call& call) -> CommandOutcome {
    // answer turns the service's result into the outcome, with any failure made into an Other
    // error.
    return answer(service::show_whats_new_window(call.app()), error::AppError::other);
  });
  table.add(names::DISMISS_WHATS_NEW, Execution::Sync, [](Call& call) -> CommandOutcome {
    // A failed dismissal returns a Storage error before show_main, so the main window is shown
    // only after the dismissal was recorded.
    if (auto dismissed = service::dismiss_whats_new(call.app()); !dismissed) {
      return std::unexpected(error::AppError::storage(std::move(dismissed.error())));
    }
    ui_hooks::ui_hooks_of(call.app()).show_main(call.app());
    return nullptr;
  });
}

}  // namespace tarnwick::commands::whats_new
