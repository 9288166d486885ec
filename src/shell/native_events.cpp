#include "shell/native_events.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/event_names.h"
#include "shell/window_reports.h"

namespace tarnwick::shell {

namespace {

// Raised by the shell's own facilities rather than by the program.
constexpr std::array<std::string_view, 5> SHELL_EVENTS = {
    DEEP_LINK_EVENT,    "updater:download-progress", "updater:install-progress",
    WINDOW_MOVED_EVENT, WINDOW_FOCUS_CHANGED_EVENT,
};

}  // namespace

bool is_native_only_event(std::string_view name) {
  // Of the program's own events, the overlay's greeting being done is the one a page sends; a
  // page may also announce that the history changed, which only makes the pages read it again
  // (the native relay turns it into "panel:refresh" whoever sent it).
  if (name == event_names::NOTCH_HELLO_COMPLETE || name == event_names::TRANSCRIPT_UPDATED)
    return false;
  return std::ranges::find(event_names::ALL, name) != event_names::ALL.end() ||
         std::ranges::find(SHELL_EVENTS, name) != SHELL_EVENTS.end();
}

std::expected<void, std::string> check_page_event(std::string_view name) {
  if (!is_native_only_event(name)) return {};
  return std::unexpected(fmt::format("event `{}` is sent by the app only", name));
}

}  // namespace tarnwick::shell
