#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/native_events.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::deep_link {

// Links of the app's own scheme arrive from the shell's deep-link facility as this event.
using shell::DEEP_LINK_EVENT;
// Any link whose text contains this (anywhere, case-sensitive) finishes an e-mail link sign-in.
inline constexpr std::string_view SIGN_IN_CALLBACK_ROUTE = "auth/callback";

// Listens to DEEP_LINK_EVENT for the rest of the process.
void attach_deep_link_handler(shell::App& app);

// Logs each link (its scheme and host, `loggable_link`) and starts the sign-in completion for
// each callback link, as a task of its own. A payload that is not a list is ignored; an item of
// the list that is not an absolute URL is left out with the warning "deep link ignored: not an
// absolute URL", and the others are handled. Any thread.
void handle_deep_links(shell::App& app, const nlohmann::json& payload);

// The sign-in callback task: finishes the sign-in with `url`; a failure is logged, stored as the
// sign-in error and broadcast as "auth:error" with its text. Blocks on the keychain and the
// network.
void complete_sign_in_from_callback(shell::App& app, const std::string& url);

}  // namespace tarnwick::deep_link
