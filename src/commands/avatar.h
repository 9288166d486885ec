#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "commands/auth/profile_save.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::avatar {

// Mirrors the avatar address the service confirmed (none clears it) into the saved session of
// `made_for`; see commands::auth::save_confirmed_change. Fails with the session's load or save
// error.
error::AppResult<void> persist_avatar_url(shell::App& app,
                                          const std::optional<auth::SessionOwner>& made_for,
                                          std::optional<std::string> avatar_url);

}  // namespace tarnwick::commands::avatar
