/*
 * Inherits the owner check and refresh lock of save_confirmed_change; the change only replaces the
 * saved avatar address.
 */
#include "commands/avatar.h"

namespace tarnwick::commands::avatar {

error::AppResult<void> persist_avatar_url(shell::App& app,
                                          const std::optional<auth::SessionOwner>& made_for,
                                          std::optional<std::string> avatar_url) {
  return auth::save_confirmed_change(app, made_for,
                                     [&](tarnwick::auth::session::AuthTokens& tokens) {
                                       // Moving is fine since save_confirmed_change applies the
                                       // change at most once.
                                       tokens.avatar_url = std::move(avatar_url);
                                     });
}

}  // namespace tarnwick::commands::avatar
