/*
 * Appends the description rows of the account, vocabulary, avatar, onboarding, release-notes and
 * readiness commands to a Rows collector, in the pages' order. Each row gives the command's wire
 * name, how it runs, its parameters, its result type and a short note, and Rows::add turns the
 * Runs value into the row's asynchronous flag. Record types are built through rows.types, so
 * describing a command also registers the records that its parameters and result reach.
 */
#include "bindings/descriptions/command_rows.h"

namespace tarnwick::bindings::descriptions::rows {

using namespace records;

void add_account_commands(Rows& rows) {
  // Every record builder below takes this collection, which Rows holds by reference for the
  // caller.
  auto& types = rows.types;
  // A shorter name for value_or_error; rows without it, such as get_auth_status and
  // take_auth_error, return their result unwrapped.
  const auto fails = value_or_error;
  using enum Runs;

  // The row order here is the order describe_commands returns, so moving a row moves the command
  // within the pages' command object.
  rows.add("get_auth_status", Sync, {handle()}, auth_status(types), "account view for the pages");
  rows.add("take_auth_error", Sync, {handle()}, optional_of(text()),
           "take and clear the last sign-in error");
  rows.add("request_sign_in_link", Async, {handle(), arg("email", text()), arg("name", text())},
           fails(text()), "ask for an e-mailed sign-in link");
  rows.add("dev_sign_in_cmd", Async, {handle(), arg("email", text()), arg("name", text())},
           fails(auth_status(types)), "development sign-in");
  rows.add("sign_in_complete", Async, {handle(), arg("callback_url", text())},
           fails(auth_status(types)), "finish the e-mail-link sign-in");
  rows.add("sign_in_with_token", Sync,
           {handle(), arg("access_token", text()), arg("refresh_token", optional_of(text()))},
           fails(auth_status(types)), "manual token sign-in");
  rows.add("sign_out", Async, {handle()}, fails(auth_status(types)), "sign out");
  // The names given to arg are the pages' JSON keys, so each string must match what the page
  // sends.
  rows.add("delete_account", Async, {handle(), arg("confirm_email", text())},
           fails(delete_account_response(types)), "delete the account");
  rows.add("update_profile_name", Async, {handle(), arg("name", text())}, fails(auth_status(types)),
           "set the display name");
  rows.add("update_username", Async, {handle(), arg("username", text())}, fails(auth_status(types)),
           "set the username");
  rows.add("get_words", Sync, {handle()}, fails(words_doc(types)),
           "words document, then a background sync");
  rows.add("save_words", Sync, {handle(), arg("words", words_input(types))},
           fails(words_doc(types)), "save vocabulary, snippets and cue");
  rows.add("upload_avatar", Async,
           {handle(), arg("data_base64", text()), arg("content_type", text())},
           fails(auth_status(types)), "set a custom avatar");
  rows.add("remove_avatar", Async, {handle()}, fails(auth_status(types)),
           "remove the custom avatar");
  rows.add("ensure_anonymous_session", Async, {handle(), arg("force", boolean())}, fails(null()),
           "make sure an account or anonymous session exists");

  rows.add("get_onboarding_state", Sync, {handle()}, onboarding_state(types),
           "setup wizard progress");
  rows.add("set_onboarding_step", Sync, {handle(), arg("step", text())}, fails(null()),
           "store the wizard step");
  rows.add("finish_onboarding", SyncMainThread, {handle(), arg("open_settings", boolean())},
           fails(null()), "complete the wizard");
  rows.add("reset_onboarding", SyncMainThread, {handle()}, fails(null()), "restart the wizard");
  rows.add("get_permission_status", Sync, {handle()}, permission_status(types),
           "microphone and Accessibility permissions");
  rows.add("request_mic_permission", SyncMainThread, {handle()}, null(),
           "ask for microphone access");
  // Declares no handle(), so this command receives only the pane name.
  rows.add("open_privacy_settings", Async, {arg("pane", text())}, fails(null()),
           "open the system's microphone or input settings");
  // state() is filled in by the shell, like handle(), so the page sends just text and tone.
  rows.add("onboarding_repolish_demo", AsyncServiceLine,
           {handle(), state(), arg("text", text()), arg("tone", tone(types))}, fails(text()),
           "setup wizard's tone demo");
  rows.add("onboarding_translate_demo", AsyncServiceLine,
           {handle(), state(), arg("text", text()), arg("target_language", text())},
           fails(translation_result(types)), "setup wizard's translation demo");

  // list_of around the release_notes record makes the success value an array.
  rows.add("get_release_notes", Sync, {handle()}, fails(list_of(release_notes(types))),
           "release notes to show");
  rows.add("open_whats_new_window", SyncMainThread, {handle()}, fails(null()),
           "open the release-notes window");
  rows.add("dismiss_whats_new", SyncMainThread, {handle()}, fails(null()),
           "close the release-notes window");
  rows.add("get_dictation_readiness", Async, {handle()}, dictation_readiness(types),
           "readiness notice");
}

}  // namespace tarnwick::bindings::descriptions::rows
