/*
 * Declares the window, overlay, dictation, settings, input-device and review-panel commands as
 * rows of name, run mode, parameters, result type and documentation. Rows that do window or panel
 * work use SyncMainThread. Rows that wait on a server use AsyncServiceLine. Record types are
 * registered in `rows.types` when this file first reaches them; records reached earlier are only
 * referenced.
 */
#include "bindings/descriptions/command_rows.h"

namespace tarnwick::bindings::descriptions::rows {

using namespace records;

void add_window_commands(Rows& rows) {
  auto& types = rows.types;
  const auto fails = value_or_error;
  using enum Runs;

  rows.add("get_notch_placement", SyncMainThread, {handle()},
           fails(optional_of(notch_placement_payload(types))), "current overlay placement");
  rows.add("refresh_notch_overlay", SyncMainThread, {handle()}, fails(null()),
           "place the overlay again");
  // The page sends these as ignore, interactiveWidth and interactiveHeight. The width and height
  // are plain numbers with no range set here.
  rows.add("set_notch_click_through", SyncMainThread,
           {handle(), arg("ignore", boolean()), arg("interactive_width", number()),
            arg("interactive_height", number())},
           fails(null()), "notch overlay click-through and interactive size");
  rows.add("set_floating_overlay_click_through", SyncMainThread,
           {handle(), arg("ignore", boolean())}, fails(null()), "floating pill click-through");
  rows.add("update_floating_overlay_position", SyncMainThread,
           {handle(), arg("x", number()), arg("y", number())}, fails(null()),
           "save the pill's position");

  rows.add("hide_companion_cmd", SyncMainThread, {handle()}, null(), "hide the companion bar");
  rows.add("hide_review_panel_cmd", SyncMainThread, {handle()}, null(), "hide the review panel");

  // toggle and start run as tasks. Of the three stopping commands below, stop_dictation and
  // toggle_pause_dictation run synchronously with the app state, while stop_and_save_dictation
  // runs as a task.
  rows.add("toggle_dictation", Async, {handle()}, fails(null()), "start or stop dictation");
  rows.add("start_dictation", Async, {handle()}, fails(null()), "start dictation");
  rows.add("stop_dictation", Sync, {handle(), state()}, fails(null()),
           "stop and process dictation");
  rows.add("stop_and_save_dictation", Async, {handle(), state()}, fails(null()),
           "stop and keep the recording for later");
  rows.add("toggle_pause_dictation", Sync, {handle(), state()}, fails(null()),
           "pause or resume the recording");
  // Not wrapped by fails, so reading the phase has no error path. The result is the DictationPhase
  // enumeration of wire names.
  rows.add("get_dictation_state", Sync, {state()}, dictation_phase(types),
           "current dictation phase");

  rows.add("get_settings", Sync, {handle()}, public_app_settings(types), "current settings");
  // Takes the whole PublicAppSettings record, the same shape get_settings answers. Its revision
  // field may be left out.
  rows.add("save_settings_cmd", Sync, {handle(), arg("settings", public_app_settings(types))},
           fails(null()), "save all settings and apply their effects");
  rows.add("list_input_devices", Async, {}, list_of(input_device(types)),
           "microphones connected now");
  // A null device is documented to mean following the system default.
  rows.add("set_input_device_cmd", Sync, {handle(), arg("device", optional_of(text()))},
           fails(null()), "pin a microphone by name; none follows the system default");

  rows.add("get_pending_review", Sync, {handle(), state()},
           fails(optional_of(review_payload(types))), "transcript waiting for review");
  rows.add("update_review_transcript", Async,
           {handle(), state(), arg("id", number()), arg("text", text())},
           fails(transcript_record(types)), "save the edited review text");
  // The tone argument reaches the Tone enumeration. It is registered here only if no earlier row
  // reached it; otherwise it is only referenced.
  rows.add("repolish_review_transcript", AsyncServiceLine,
           {handle(), state(), arg("id", number()), arg("tone", tone(types))},
           fails(transcript_record(types)), "re-polish the review text in a tone");
  // The page sends the keys id, text, sourceLanguage (which may be null) and targetLanguage.
  rows.add("translate_review_transcript", AsyncServiceLine,
           {handle(), state(), arg("id", number()), arg("text", text()),
            arg("source_language", optional_of(text())), arg("target_language", text())},
           fails(translation_result(types)), "translate the review text");
  rows.add("add_review_vocabulary", Sync, {handle(), arg("term", text())}, fails(boolean()),
           "add a term to the vocabulary");
  rows.add("copy_review_transcript", Sync,
           {handle(), state(), arg("id", number()), arg("text", text())}, fails(null()),
           "save and copy the review text");
  // Runs as a task whose blocking part moves to the blocking pool. Its boolean result is an answer
  // of its own, separate from a rejection.
  rows.add("paste_review_transcript", AsyncBlockingPool,
           {handle(), state(), arg("id", number()), arg("text", text())}, fails(boolean()),
           "save and paste the review text");
  // Not wrapped by fails, so closing the panel has no error path.
  rows.add("dismiss_review", SyncMainThread, {handle(), state()}, null(), "close the review panel");
}

}  // namespace tarnwick::bindings::descriptions::rows
