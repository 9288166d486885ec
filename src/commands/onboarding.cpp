/*
 * Backs the onboarding wizard's commands: anonymous sign-in, the wizard's saved step and
 * completion, microphone and accessibility permission checks, opening privacy settings panes, and
 * the hand-over to the main window when the wizard finishes. finish_onboarding and
 * reset_onboarding also keep the what's-new last-seen version in step with the wizard. A signed-in
 * account's device is linked on a runtime task, and its failures only reach the log.
 * register_commands wires each of these to a command name and an execution mode.
 */
#include "commands/onboarding.h"

#include "audio/mic_permission/macos.h"
#include "auth/api.h"
#include "auth/api/anonymous_sign_in.h"
#include "auth/api/authenticated_request.h"
#include "auth/api/base_address.h"
#include "auth/device_identity.h"
#include "auth/session.h"
#include "base/event_names.h"
#include "base/log.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/command_answer.h"
#include "main_window/ui_hooks.h"
#include "services/onboarding.h"
#include "services/whats_new/whats_new.h"
#include "shell/app.h"
#include "storage/settings_store.h"
#include "text/ax/macos.h"

namespace tarnwick::commands::onboarding {

namespace session = tarnwick::auth::session;
namespace wizard = tarnwick::services::onboarding;
namespace whats_new = tarnwick::services::whats_new;

namespace {

// An anonymous session is kept unless the caller forces a new one and its token is due anyway.
bool keeps_anonymous_session(shell::App& app, const session::AuthTokens& saved, bool force) {
  // Example: without force, a saved anonymous session is kept. With force, it is kept only while
  // its access token does not yet need refreshing.
  return !force || !session::access_token_needs_refresh(saved.access_token, app.clock());
}

// Only a real account is linked; by the time this runs the session may have changed.
bool has_account_session(shell::App& app) {
  const auto loaded = session::load_tokens(app);
  // True only when the load succeeded, tokens were saved and they are not anonymous; a read error
  // counts as no account.
  return loaded && *loaded && !(*loaded)->anonymous;
}

void link_device(shell::App& app) {
  namespace api = tarnwick::auth::api;
  const auto hash = auth::device_identity::device_hash(*app.platform().io_registry);
  // Without a device hash or an account session there is nothing to link, and nothing is logged.
  if (!hash || !has_account_session(app)) return;
  // The request and the check of its response run in one immediately called lambda, so TRY can
  // return either failure into `linked`.
  auto linked = [&]() -> error::AppResult<void> {
    const auto answer = TRY(api::authenticated_json_request<api::LinkResponse>(
        app, api::Method::Post, "/v1/auth/link", nlohmann::json{{"deviceHash", *hash}},
        api::DEVICE_LINK_CONTEXT));
    return api::check_device_link(answer);
  }();
  if (!linked) {
    log::warn(LOG_TARGET, "device link after sign-in failed: {}", linked.error().display());
  }
}

MicPermission mic_permission(shell::App& app) {
  using audio::mic_permission::macos::MicAuthorization;
  // Denied and Restricted both map to Denied, as does any status the switch does not return from.
  switch (audio::mic_permission::macos::authorization_status(app)) {
    case MicAuthorization::Authorized:
      return MicPermission::Granted;
    case MicAuthorization::NotDetermined:
      return MicPermission::NotDetermined;
    case MicAuthorization::Denied:
    case MicAuthorization::Restricted:
      break;
  }
  return MicPermission::Denied;
}

std::string_view mic_permission_name(MicPermission permission) {
  switch (permission) {
    case MicPermission::Granted:
      return "granted";
    case MicPermission::NotDetermined:
      return "notDetermined";
    case MicPermission::Denied:
      break;
  }
  return "denied";
}

void request_mic_permission(shell::App& app) {
  // The request is posted to the main loop. If posting fails, that is logged and the request is
  // made directly on the calling thread instead.
  auto posted = app.loop().post([&app] { audio::mic_permission::macos::request_access(app); });
  if (!posted) {
    log::warn(LOG_TARGET, "failed to dispatch mic permission request to main thread: {}",
              posted.error());
    audio::mic_permission::macos::request_access(app);
  }
}

// Answers the settings program's failure, or that this desktop has none, so the page can say so.
bindings::CommandOutcome open_privacy_settings(shell::App& app, std::string_view pane) {
  // The pane name is matched against the names of the two known panes. Anything else is refused as
  // invalid input without opening anything.
  for (const auto known :
       {platform::PrivacyPane::Accessibility, platform::PrivacyPane::Microphone}) {
    if (pane == platform::privacy_pane_name(known)) {
      return answer(app.platform().privacy_settings->open(known), error::AppError::other);
    }
  }
  return std::unexpected(error::AppError::invalid("unknown privacy pane: " + std::string(pane)));
}

}  // namespace

nlohmann::ordered_json to_json(const OnboardingState& state) {
  // A step that was never saved is written as JSON null.
  return {{"completed", state.completed},
          {"step", state.step ? nlohmann::ordered_json(*state.step) : nullptr}};
}

nlohmann::ordered_json to_json(const PermissionStatus& status) {
  return {{"mic", mic_permission_name(status.mic)}, {"accessibility", status.accessibility}};
}

void link_device_in_background(shell::App& app) {
  // Returns at once; the link runs on the runtime.
  app.runtime().spawn([&app] { link_device(app); });
}

error::AppResult<void> ensure_anonymous_session(shell::App& app, bool force) {
  // An account session is never replaced by an anonymous one.
  if (session::has_non_anonymous_session(app)) return {};
  // An unreadable saved session is as good as none: the new one replaces it.
  const auto loaded = session::load_tokens(app);
  if (loaded && *loaded && (*loaded)->anonymous && keeps_anonymous_session(app, **loaded, force)) {
    return {};
  }
  // From here a new anonymous session is signed in with this machine's device hash and saved; a
  // missing hash is an auth error.
  auto hash = auth::device_identity::device_hash(*app.platform().io_registry);
  if (!hash) return std::unexpected(error::AppError::auth(std::move(hash.error())));
  const auto tokens = TRY(tarnwick::auth::api::anonymous_sign_in(
      *tarnwick::auth::api::shared_client::CLIENT, tarnwick::auth::api::resolve_api_base(), *hash));
  return session::save_tokens(app, tokens);
}

std::expected<void, std::string> finish_onboarding(shell::App& app, bool open_settings) {
  // Completion is recorded first. If it cannot be stored, nothing else happens, so the wizard is
  // not closed over an unsaved completion.
  if (auto marked = wizard::mark_completed(app); !marked) {
    // The wizard stays up and its page shows nothing: the log is the only trace. The wizard has
    // no frame, but the tray's Quit still closes it.
    log::warn(LOG_TARGET, "failed to finish onboarding: {}", marked.error());
    return marked;
  }
  const auto running = whats_new::running_version(app);
  const auto stored = whats_new::last_seen_version(app);
  // Release notes are due only when a last-seen version was stored and differs from the running
  // one. With none stored, as after reset_onboarding erases it, the running version is seeded
  // instead.
  const bool notes_due = stored && *stored != running;
  if (!notes_due) {
    if (auto seeded = whats_new::save_last_seen_version(app, running); !seeded) {
      log::warn(LOG_TARGET, "failed to seed lastSeenVersion after onboarding: {}", seeded.error());
    }
  }
  // The wizard is closed before the main window is shown, and the navigation to settings is
  // emitted after showing it.
  wizard::close_onboarding_window(app);
  ui_hooks::ui_hooks_of(app).show_main(app);
  // The main window follows the last navigation it hears, so this wins over showing Home.
  if (open_settings) (void)app.events().emit(event_names::TRAY_NAVIGATE, "settings");
  // The notes window comes last, after the main window, and a failure to show it is only logged.
  if (notes_due) {
    if (auto shown = whats_new::show_whats_new_window_if_needed_forced(app, stored, running);
        !shown) {
      log::warn(LOG_TARGET, "failed to show what's-new window after onboarding: {}", shown.error());
    }
  }
  return {};
}

error::AppResult<void> reset_onboarding(shell::App& app) {
  // Steps run in order and the first failure stops the rest: the wizard reset, then opening the
  // settings store, then the wizard window. Erasing the last-seen key makes the next finish seed
  // the running version again.
  TRY_VOID(typed(wizard::reset(app), error::AppError::storage));
  auto store = storage::settings_store::open(app);
  if (!store) {
    return std::unexpected(
        error::AppError::storage("failed to open settings store: " + store.error()));
  }
  (*store)->erase(whats_new::LAST_SEEN_KEY);
  (void)(*store)->save();
  return typed(wizard::show_onboarding_window(app), error::AppError::other);
}

void register_commands(bindings::CommandTable& table) {
  namespace names = bindings::command_names;
  using bindings::Call;
  using bindings::CommandOutcome;
  using bindings::Execution;
  table.add(names::ENSURE_ANONYMOUS_SESSION, Execution::Async, [](Call& call) -> CommandOutcome {
    // `force` is required; when it cannot be read, that is the command's error.
    const auto force = call.arg<bool>("force");
    if (!force) return std::unexpected(force.error());
    TRY_VOID(ensure_anonymous_session(call.app(), *force));
    return nlohmann::json(nullptr);
  });
  table.add(names::GET_ONBOARDING_STATE, Execution::Sync, [](Call& call) -> CommandOutcome {
    OnboardingState state;
    state.completed = wizard::is_completed(call.app());
    state.step = wizard::saved_step(call.app());
    return to_json(state);
  });
  table.add(names::SET_ONBOARDING_STEP, Execution::Sync, [](Call& call) -> CommandOutcome {
    const auto step = TRY(call.arg<std::string>("step"));
    return answer(wizard::save_step(call.app(), step), error::AppError::storage);
  });
  table.add(names::FINISH_ONBOARDING, Execution::Sync, [](Call& call) -> CommandOutcome {
    const auto open_settings = TRY(call.arg<bool>("openSettings"));
    return answer(finish_onboarding(call.app(), open_settings), error::AppError::storage);
  });
  table.add(names::RESET_ONBOARDING, Execution::Sync, [](Call& call) -> CommandOutcome {
    TRY_VOID(reset_onboarding(call.app()));
    return nullptr;
  });
  table.add(names::GET_PERMISSION_STATUS, Execution::Sync, [](Call& call) -> CommandOutcome {
    PermissionStatus status;
    status.mic = mic_permission(call.app());
    status.accessibility = text::ax::macos::is_accessibility_trusted(
        *call.app().platform().accessibility, text::ax::macos::Prompt::No);
    return to_json(status);
  });
  table.add(names::REQUEST_MIC_PERMISSION, Execution::Sync, [](Call& call) -> CommandOutcome {
    request_mic_permission(call.app());
    return nullptr;
  });
  // The settings program may take a few seconds to answer: not on the main thread.
  table.add(names::OPEN_PRIVACY_SETTINGS, Execution::Async, [](Call& call) -> CommandOutcome {
    const auto pane = TRY(call.arg<std::string>("pane"));
    return open_privacy_settings(call.app(), pane);
  });
}

}  // namespace tarnwick::commands::onboarding
