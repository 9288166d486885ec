/*
 * Declares the history, statistics, update, shortcut and app-level commands by adding one row per
 * command to `rows`. Each row gives the command's name, how it runs, its parameters, its result
 * type and a line of documentation. The record functions used for result types register their
 * records in `rows.types` the first time they are reached, so the order of these calls sets the
 * order in which those records are first registered. `fails` wraps a result in ValueOrError, which
 * marks a command that can reject with an error text.
 */
#include <vector>

#include "bindings/descriptions/command_rows.h"

namespace tarnwick::bindings::descriptions::rows {

using namespace records;

// A record already reached by rows added earlier to the same `rows.types` is not registered again
// here; the call only returns a reference to it.
void add_history_and_app_commands(Rows& rows) {
  auto& types = rows.types;
  const auto fails = value_or_error;
  using enum Runs;

  // The result is ValueOrError{OptionalOf{NamedRef "TranscriptRecord"}}: the page gets a
  // transcript or null, or a rejection. This first call of transcript_record registers
  // TranscriptRecord, and the later rows only reference it.
  rows.add("get_last_transcript", Sync, {state()}, fails(optional_of(transcript_record(types))),
           "newest transcript");
  rows.add("get_monthly_stats", Sync, {state()}, fails(monthly_stats(types)),
           "statistics of the current month");
  rows.add("get_dashboard_stats", Sync, {state()}, fails(dashboard_stats(types)),
           "dashboard statistics");
  // The page sends these arguments under the camelCase forms of the names, start and end. Both
  // dates are plain text, so their format rests only on the documented pattern.
  rows.add("get_stats_for_range", Sync, {state(), arg("start", text()), arg("end", text())},
           fails(dashboard_stats(types)), "statistics of a day range \"YYYY-MM-DD\"");
  rows.add("get_stats_for_month", Sync, {state(), arg("month", text())},
           fails(dashboard_stats(types)), "statistics of one month \"YYYY-MM\"");
  rows.add("get_stats_months", Sync, {state()}, fails(list_of(text())),
           "months with dictations, newest first");
  rows.add("copy_last_transcript", Sync, {handle(), state()}, fails(null()),
           "copy the newest transcript's text");
  // limit and offset are plain numbers, and nothing in this row bounds them or ties them to each
  // other.
  rows.add("get_transcript_history", Sync,
           {state(), arg("limit", number()), arg("offset", number())},
           fails(transcript_page(types)), "history page, newest first");
  rows.add("search_transcripts", Sync,
           {state(), arg("query", text()), arg("limit", number()), arg("offset", number())},
           fails(transcript_page(types)), "search all transcripts, paged");
  rows.add("get_transcript_count", Sync, {state()}, fails(number()), "number of all transcripts");
  // A transcript is named by the id and the recording session the page read with it: an id alone
  // may belong to another dictation's row by the time the action runs.
  const auto row = [] {
    return std::vector<Parameter>{handle(), state(), arg("id", number()),
                                  arg("session_id", optional_of(text()))};
  };
  rows.add("delete_transcript", Async, row(), fails(null()), "delete a transcript");
  rows.add("retry_transcript", Async, row(), fails(transcript_record(types)),
           "transcribe a failed dictation again");
  // Unlike the two rows before it, this command runs in the app's bounded service line, so it
  // waits its turn behind other work that waits on a server.
  rows.add("cleanup_transcript", AsyncServiceLine, row(), fails(transcript_record(types)),
           "clean up a stopped recording's text");

  // Runs as a task that waits on the native save dialog. A cancelled dialog arrives as a null
  // result, not as a rejection.
  rows.add("export_transcripts", AsyncDialog, {handle()}, fails(optional_of(text())),
           "Markdown export; null when the dialog is cancelled");
  rows.add("save_share_image", Sync,
           {handle(), arg("file_name", text()), arg("png_base64", text())}, fails(text()),
           "write a share image into Downloads");

  rows.add("check_beta_update", Async, {handle()}, fails(optional_of(beta_update_info(types))),
           "look for a beta update");
  rows.add("download_beta_update", AsyncServiceLine, {handle()}, fails(null()),
           "download the beta update");
  rows.add("install_beta_update", Async, {handle()}, fails(null()),
           "install the downloaded beta update");
  rows.add("check_dev_update", Async, {handle()}, fails(optional_of(dev_update_info(types))),
           "look for a developer update");
  rows.add("download_dev_update", AsyncServiceLine, {handle()}, fails(null()),
           "download the developer update");
  rows.add("install_dev_update", Async, {handle()}, fails(null()),
           "install the downloaded developer update");

  rows.add("update_global_shortcut", Sync, {handle(), arg("shortcut", optional_of(text()))},
           fails(null()), "change the dictation shortcut");
  // Both fields of the registration record may be null or missing, so the page must handle both a
  // missing shortcut and a missing error.
  rows.add("get_shortcut_registration", Sync, {}, fails(shortcut_registration(types)),
           "the dictation shortcut and, while the desktop refuses it, why");
  rows.add("update_companion_position", Sync, {handle(), arg("x", number()), arg("y", number())},
           fails(null()), "save the companion bar's position");

  // This row and the next five declare plain results that fails does not wrap, so the page sees no
  // error path for them.
  rows.add("quit_app", SyncMainThread, {handle()}, null(), "orderly quit");
  rows.add("check_accessibility", Sync, {}, boolean(), "Accessibility trust, without prompting");
  rows.add("request_accessibility", Sync, {}, null(), "show the system's Accessibility prompt");
  rows.add("is_dev_build", Sync, {}, boolean(), "whether this is a developer build");
  rows.add("get_release_info", Sync, {}, release_info(types), "release channel and build flags");
  rows.add("get_dev_tools_state", Sync, {handle()}, dev_tools_state(types),
           "developer-tools availability and visibility");
  // Answers the same DevToolsState record that get_dev_tools_state returns, but wrapped, because
  // changing the visibility can fail.
  rows.add("set_dev_tools_visible", Sync, {handle(), arg("visible", boolean())},
           fails(dev_tools_state(types)), "show or hide the developer tools");
}

}  // namespace tarnwick::bindings::descriptions::rows
