/*
 * Profile commands share one order: record whose session the request is for, ask the service,
 * mirror its confirmed value through save_confirmed_change, then announce the resulting status.
 * update_username differs: it gets a fresh token itself and sends directly rather than through the
 * authenticated request helper.
 */
#include "commands/auth/profile.h"

#include "auth/api.h"
#include "auth/api/authenticated_request.h"
#include "auth/api/avatar_payload.h"
#include "auth/api/base_address.h"
#include "auth/api/token_renewal.h"
#include "auth/api/username_change.h"
#include "base/try.h"
#include "commands/auth.h"
#include "commands/auth/profile_save.h"
#include "commands/avatar.h"
#include "text/unicode.h"

namespace tarnwick::commands::auth {

namespace {

namespace api = tarnwick::auth::api;
namespace session = tarnwick::auth::session;

// The status is read after the save, so the announced and returned values are one object that
// already reflects the mirrored change.
session::AuthStatus announce(shell::App& app) {
  auto status = session::auth_status(app);
  emit_auth_updated(app, status);
  return status;
}

}  // namespace

error::AppResult<session::AuthStatus> update_profile_name(shell::App& app, std::string_view name) {
  const auto trimmed = text::unicode::trim(name);
  if (trimmed.empty()) return std::unexpected(error::AppError::invalid("Enter a name."));
  // Read before the request goes out, so if another account signs in while it runs the save
  // becomes a no-op instead of writing this reply into their session.
  const auto made_for = owner_of_saved_session(app);
  const auto reply = TRY(api::authenticated_json_request<api::ProfileResponse>(
      app, api::Method::Post, "/v1/me/profile", nlohmann::json{{"name", trimmed}},
      api::PROFILE_NAME_CONTEXT));
  TRY_VOID(save_confirmed_change(
      app, made_for, [&](session::AuthTokens& tokens) { tokens.user_name = reply.name; }));
  return announce(app);
}

error::AppResult<session::AuthStatus> update_username(shell::App& app, std::string_view username) {
  const auto base = api::resolve_api_base();
  const auto tokens = TRY(api::ensure_fresh_tokens(app));
  const auto reply = TRY(
      api::send_username_change(*api::shared_client::CLIENT, base, tokens.access_token, username));
  TRY_VOID(save_confirmed_change(
      app, owner_of(tokens), [&](session::AuthTokens& saved) { saved.username = reply.username; }));
  return announce(app);
}

error::AppResult<session::AuthStatus> upload_avatar(shell::App& app, std::string_view data_base64,
                                                    std::string_view content_type) {
  // A refused payload returns before the keychain is read or anything is sent.
  TRY_VOID(api::validate_avatar_payload(data_base64, content_type));
  const auto made_for = owner_of_saved_session(app);
  auto reply = TRY(api::authenticated_json_request<api::AvatarResponse>(
      app, api::Method::Post, "/v1/me/avatar",
      nlohmann::json{{"contentType", content_type}, {"data", data_base64}},
      api::AVATAR_UPLOAD_CONTEXT));
  TRY_VOID(avatar::persist_avatar_url(app, made_for, std::move(reply.avatar_url)));
  return announce(app);
}

error::AppResult<session::AuthStatus> remove_avatar(shell::App& app) {
  const auto made_for = owner_of_saved_session(app);
  auto reply = TRY(api::authenticated_json_request<api::AvatarResponse>(
      app, api::Method::Delete, "/v1/me/avatar", std::nullopt, api::AVATAR_REMOVAL_CONTEXT));
  TRY_VOID(avatar::persist_avatar_url(app, made_for, std::move(reply.avatar_url)));
  return announce(app);
}

}  // namespace tarnwick::commands::auth
