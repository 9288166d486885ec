#pragma once

#include <string_view>

#include "auth/session.h"
#include "base/error.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::auth {

// The account screen's changes. Each asks the service first, then mirrors the value the service
// confirmed into the saved session of the account it asked for (see save_confirmed_change),
// announces the status with "auth:updated" and gives it. A failure before the service confirmed
// changes nothing and announces nothing. All block on the keychain and the network; run from
// tasks.

// The display name, trimmed; a blank one is refused with "Enter a name." before anything is sent.
error::AppResult<tarnwick::auth::session::AuthStatus> update_profile_name(shell::App& app,
                                                                          std::string_view name);
// The username exactly as given; sent once with a fresh token, a 401 is not renewed.
error::AppResult<tarnwick::auth::session::AuthStatus> update_username(shell::App& app,
                                                                      std::string_view username);
// A PNG or JPEG image as standard base64, at most 1 MiB decoded; checked before anything is sent.
error::AppResult<tarnwick::auth::session::AuthStatus> upload_avatar(shell::App& app,
                                                                    std::string_view data_base64,
                                                                    std::string_view content_type);
error::AppResult<tarnwick::auth::session::AuthStatus> remove_avatar(shell::App& app);

}  // namespace tarnwick::commands::auth
