#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::shell {

// The shell's deep-link facility broadcasts the links the app was opened with under this name,
// as a JSON list of URL texts.
inline constexpr std::string_view DEEP_LINK_EVENT = "deep-link://new-url";

// The events that only the native side raises: the links the app was opened with, what the
// native side reports to the pages (dictation, account, settings, updates, windows) and what it
// tells them to do. Pages and native listeners act on them as the app's word, so a page that
// sends one (to all or to one window) is refused with "event `{}` is sent by the app only".
// Every other name stays open to pages: "notch:hello-complete", which a page sends, and
// "transcript:updated", which only makes the pages read the history again.
bool is_native_only_event(std::string_view name);
std::expected<void, std::string> check_page_event(std::string_view name);

}  // namespace tarnwick::shell
