/*
 * Runs the start-up work that may block, as one task that first waits a fixed delay on the app's
 * clock. schedule_deferred_startup calls the helpers in sequence. It posts window work to the main
 * thread and spawns the session warm-up and the words sync as separate tasks. The orphan sweep
 * runs on the blocking pool while this task waits for its answer. Every wait listens to the app's
 * shutdown token, so quitting cuts the sequence short.
 */
#include "app/deferred_startup.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <system_error>
#include <unordered_set>

#include "base/event_names.h"
#include "base/log.h"
#include "commands/auth/launch_warm_up.h"
#include "commands/auth/sign_out.h"
#include "dictation/app_state.h"
#include "dictation/state.h"
#include "main_window/ui_hooks.h"
#include "panels/notch_overlay.h"
#include "panels/panels.h"
#include "platform/utf8.h"
#include "runtime/channel.h"
#include "services/words_sync.h"
#include "shell/app.h"
#include "shell/shortcut_keys.h"
#include "storage/auth_tokens.h"
#include "storage/recordings.h"
#include "text/ax/macos.h"

namespace tarnwick {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view RECORDINGS_FOLDER = "History/Recordings";
// Shown to the user as the sign-in error. The broadcast event carries only a shorter text.
constexpr std::string_view SECURE_STORAGE_SIGN_IN_ERROR =
    "Secure storage is unavailable, so your sign-in can't be saved. Please reinstall or report "
    "this.";

// Deletes the unreferenced files; the error is the listing's, after which the scan stopped.
std::expected<uint32_t, storage::recordings::RecordingError> delete_orphans(
    const fs::path& folder, const std::unordered_set<std::string>& referenced) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  uint32_t deleted = 0;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const auto& entry = *entries;
    std::error_code status_error;
    // As listed: a link to a file is not a recording of ours.
    if (entry.symlink_status(status_error).type() != fs::file_type::regular) continue;
    const std::string name = entry.path().filename().string();
    // A name that is not valid UTF-8 is left on disk untouched and never counted.
    if (!platform::is_valid_utf8(name)) continue;
    // A file "a.wav" is kept when the set holds "History/Recordings/a.wav".
    if (referenced.contains(std::string(RECORDINGS_FOLDER) + "/" + name)) continue;
    std::error_code removal;
    // remove gives false without an error when the file vanished meanwhile. Such a file is neither
    // counted nor warned about.
    if (fs::remove(entry.path(), removal)) {
      ++deleted;
    } else if (removal) {
      log::warn(storage::recordings::LOG_TARGET, "failed to delete orphan recording {}: {}",
                entry.path().string(), removal.message());
    }
  }
  if (error) return std::unexpected(storage::recordings::RecordingError{error.message()});
  return deleted;
}

// Waits for the sweep on the blocking pool, since it touches the disk.
void remove_orphan_recordings(shell::App& app, DeferredStartupInputs inputs) {
  auto [sender, receiver] = runtime::OneShot<bool>::make();
  const bool spawned = app.runtime().spawn_blocking(
      [inputs = std::move(inputs), sender = std::move(sender)]() mutable {
        cleanup_orphan_recordings_on_startup(inputs.data_root, inputs.referenced_audio);
        sender.send(true);
      });
  // The warning covers two cases: the blocking pool refused the task, or no true value came back
  // through the one-shot channel. Because this waits, the later start-up steps only begin after
  // the sweep has ended.
  if (!spawned || !receiver.recv()) {
    log::warn(log::LIB, "orphan recording cleanup task failed on startup: {}", "cancelled");
  }
}

void note_accessibility(shell::App& app) {
  // Prompt::No checks trust without asking the user. The result is only logged.
  if (!text::ax::macos::is_accessibility_trusted(*app.platform().accessibility,
                                                 text::ax::macos::Prompt::No)) {
    log::info(log::LIB,
              "Accessibility permission not granted \u2014 auto-paste will copy to clipboard until "
              "enabled");
  }
}

void check_secure_storage(shell::App& app) {
  auto checked = storage::auth_tokens::secure_storage_self_check(*app.platform().keychain);
  if (checked) return;
  log::error(log::LIB, "secure storage self-check FAILED: {}", checked.error());
  app.state<dictation::AppState>().set_auth_error(std::string(SECURE_STORAGE_SIGN_IN_ERROR));
  (void)app.events().emit(event_names::AUTH_ERROR, "Secure storage unavailable");
}

void run_deferred_ui(shell::App& app) {
  // A dictation started in the first moments after start-up has shown the bar already: it stays
  // with the dictation. Asked here, on the main thread, a dictation going live later shows the bar
  // after this, so it is never hidden from under the user.
  if (!dictation::state::dictation_active(app)) {
    panels::hide_logged(app, panels::PanelWindow::CompanionBar);
  }
  // exchange returns the previous value. Only the first call in the process registers the screen
  // observers; later runs skip them.
  if (!notch_overlay::NOTCH_OBSERVER_REGISTERED.exchange(true)) {
    panels::panels_of(app).observe_screens(app);
    log::info(notch_overlay::LOG_TARGET, "notch overlay workspace observer registered");
  }
  register_notch_preview_shortcut(app);
}

// Unlike the wizard path, this greets without waiting for the overlay's answer. It then posts the
// release-notes check to the main thread.
void greet_and_open_release_notes(shell::App& app) {
  (void)app.events().emit_to("notch", event_names::NOTCH_HELLO, nullptr);
  (void)app.loop().post(
      [&app] { ui_hooks::ui_hooks_of(app).show_whats_new_window_if_needed(app); });
}

}  // namespace

void cleanup_orphan_recordings_on_startup(const fs::path& data_root,
                                          const ReferencedAudioPaths& referenced) {
  const auto folder = data_root / RECORDINGS_FOLDER;
  std::error_code error;
  // A missing folder, or one whose status cannot be read, ends the sweep quietly. This happens
  // before the references are even looked at.
  if (const auto status = fs::status(folder, error); error || !fs::exists(status)) return;
  if (!referenced) {
    log::warn(log::LIB,
              "orphan recording cleanup skipped on startup: the referenced audio paths could not "
              "be read: {}",
              referenced.error());
    return;
  }
  // A set gives one lookup per listed file instead of a scan of the whole list.
  const std::unordered_set<std::string> referenced_set(referenced->begin(), referenced->end());
  auto deleted = delete_orphans(folder, referenced_set);
  if (!deleted) {
    log::warn(log::LIB, "orphan recording cleanup failed on startup: {}",
              deleted.error().display());
  } else if (*deleted != 0) {
    log::info(log::LIB, "deleted {} orphan recording(s) on startup", *deleted);
  }
}

void init_deferred_ui_on_main_thread(shell::App& app) {
  if (auto posted = app.loop().post([&app] { run_deferred_ui(app); }); !posted) {
    log::warn(log::LIB, "failed to dispatch deferred UI init: {}", posted.error());
  }
}

void show_notch_on_main_thread(shell::App& app) {
  auto posted = app.loop().post([&app] {
    if (auto shown = panels::panels_of(app).show(app, panels::PanelWindow::Overlay); !shown) {
      log::warn(log::LIB, "failed to show notch overlay: {}", shown.error());
    }
  });
  if (!posted) log::warn(log::LIB, "failed to dispatch notch overlay show: {}", posted.error());
}

void register_notch_preview_shortcut(shell::App& app) {
  auto registered = shell::register_global_shortcut(
      app, NOTCH_PREVIEW_SHORTCUT, [&app](const shell::Accelerator&, shell::ShortcutState state) {
        if (state != shell::ShortcutState::Pressed) return;
        (void)app.events().emit_to("notch", event_names::NOTCH_PREVIEW_TOGGLE, nullptr);
      });
  if (!registered) {
    log::warn(log::LIB, "failed to register notch preview shortcut: {}", registered.error());
  }
}

void play_notch_hello_and_wait(shell::App& app) {
  // Only the first answer counts; requesting a stop twice is harmless.
  std::stop_source answered;
  const auto listener =
      app.events().listen(std::string(event_names::NOTCH_HELLO_COMPLETE),
                          [answered](const shell::Event&) mutable { answered.request_stop(); });
  // Shutdown also ends the wait early. The callback is removed when this scope ends, before
  // `answered` is destroyed.
  const std::stop_callback shutting_down(app.shutdown_token(),
                                         [&answered] { answered.request_stop(); });
  (void)app.events().emit_to("notch", event_names::NOTCH_HELLO, nullptr);
  // sleep_for gives true when the full timeout ran out, and false when either stop source
  // interrupted it.
  if (app.clock().sleep_for(NOTCH_HELLO_TIMEOUT, answered.get_token())) {
    log::warn(log::LIB, "notch:hello-complete timed out; continuing startup");
  }
  // Stops listening so a late answer after this point has no effect.
  app.events().unlisten(listener);
  // On shutdown the onboarding window is not opened.
  if (app.shutdown_token().stop_requested()) return;
  (void)app.loop().post([&app] { ui_hooks::ui_hooks_of(app).show_onboarding_window(app); });
}

void schedule_deferred_startup(shell::App& app, DeferredStartupInputs inputs) {
  const auto shutdown = app.shutdown_token();
  // A shutdown during the first 200 ms skips every step.
  if (!app.clock().sleep_for(DEFERRED_STARTUP_DELAY, shutdown)) return;
  remove_orphan_recordings(app, std::move(inputs));
  note_accessibility(app);
  check_secure_storage(app);
  commands::auth::retry_pending_revocation(app);
  // Spawned on its own task so the steps below do not wait for the network.
  app.runtime().spawn([&app] { commands::auth::warm_session_on_launch(app); });
  services::words_sync::spawn_words_sync(app);
  init_deferred_ui_on_main_thread(app);
  const bool wizard_due = ui_hooks::setup_wizard_due(app);
  show_notch_on_main_thread(app);
  if (!app.clock().sleep_for(NOTCH_HELLO_DELAY, shutdown)) return;
  if (wizard_due) {
    play_notch_hello_and_wait(app);
  } else {
    greet_and_open_release_notes(app);
  }
}

}  // namespace tarnwick
