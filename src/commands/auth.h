#pragma once

#include <string_view>

#include "auth/session.h"

namespace tarnwick::bindings {
class CommandTable;
}
namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::auth {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::commands::auth";

// The one place a changed session is announced. In order: forgets what was cached for the old
// identity, moves the history database to the new account's root (now, or when the last
// DictationScope ends) and broadcasts "auth:updated" with `status`, which the caller computed
// after its change. Never fails. Any thread; an immediate re-open blocks the caller.
void emit_auth_updated(shell::App& app, const tarnwick::auth::session::AuthStatus& status);

// `get_auth_status`, `take_auth_error`, `sign_in_with_token`, `dev_sign_in_cmd`,
// `request_sign_in_link`, `sign_in_complete`, `sign_out`, `delete_account`, `update_profile_name`,
// `update_username`, `upload_avatar`, `remove_avatar`.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::auth
