#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "text/ax/macos.h"

namespace tarnwick::shell {
class App;
}
namespace tarnwick::platform {
class Applications;
}

namespace tarnwick::text::focus {

// How long the dictation start waits for the main thread to say whether one of the app's own
// windows has the focus before it looks for itself.
inline constexpr std::chrono::milliseconds MAIN_THREAD_ANSWER_LIMIT{250};
// How long an activated target has to become (and stay) the frontmost application.
inline constexpr std::chrono::milliseconds FRONTMOST_CONFIRM_LIMIT{1000};
inline constexpr std::chrono::milliseconds FRONTMOST_POLL_INTERVAL{20};
// A second look after the target first shows up in front: an activation can bounce.
inline constexpr std::chrono::milliseconds FRONTMOST_SECOND_LOOK{120};

// Another application that had the keyboard focus when a dictation started. Move-only: it owns a
// reference to the focused element.
struct FocusTarget {
  std::optional<std::string> bundle_id;
  std::optional<ax::macos::FocusedElement> element;
  std::optional<pid_t> pid;

  // A copy that holds a second reference to the element.
  FocusTarget retain() const;
};

// The text goes to one of the app's own windows, which takes it through its page: "main" or
// "onboarding", or no label when the focused application turned out to be this app itself.
struct InApp {
  std::optional<std::string> window_label;
};

// Where a dictation's text goes, captured once when the dictation starts. Moved from owner to
// owner (the dictation session, the pipeline, the pending review); `retain` makes the one
// deliberate copy, for a paste that must leave the owner's record in place.
struct DictationSink {
  std::variant<InApp, FocusTarget> destination;

  static DictationSink in_app(std::optional<std::string> window_label = std::nullopt) {
    return {InApp{std::move(window_label)}};
  }
  static DictationSink external(FocusTarget target) { return {std::move(target)}; }

  // Records where the focus is now; when one of this app's own windows other than those above has
  // it, where the focus was in another application before. Never fails: what cannot be found is
  // left absent. Runs on the dictation start's task: it asks the main thread one question and
  // waits for the answer at most MAIN_THREAD_ANSWER_LIMIT on the app's clock (on the main thread
  // it answers inline).
  static DictationSink capture(shell::App& app);

  const InApp* in_app_window() const { return std::get_if<InApp>(&destination); }
  const FocusTarget* external_target() const { return std::get_if<FocusTarget>(&destination); }
  DictationSink retain() const;
};

// The label of the app's "main" or "onboarding" window when it has the focus.
std::optional<std::string> focused_in_app_window(shell::App& app);

std::optional<pid_t> frontmost_pid(platform::Applications& applications);
std::optional<std::string> bundle_id_for_pid(platform::Applications& applications, pid_t pid);

// Brings the target's application to the front and confirms it is frontmost. Blocks for up to
// about FRONTMOST_CONFIRM_LIMIT + FRONTMOST_SECOND_LOOK on the app's clock; for the blocking pool,
// never the main thread.
bool activate_and_wait(shell::App& app, const FocusTarget& target);

}  // namespace tarnwick::text::focus
