/*
 * Names each event shared by the native side and the pages as a constexpr string view, mostly
 * under a colon-separated area prefix such as "dictation:" or "notch:", and repeats them all in
 * ALL so that one array covers the whole set.
 */
#pragma once

#include <array>
#include <string_view>

// The names of the events between the native side and the pages. The pages' own list is made
// from this one.
namespace tarnwick::event_names {

// Events are matched by exact text, so a change of case or separator makes a different event.
inline constexpr std::string_view DICTATION_STATE = "dictation:state";
inline constexpr std::string_view DICTATION_READINESS = "dictation:readiness";
inline constexpr std::string_view AUDIO_INPUT_FALLBACK = "audio:input-fallback";
// This is the only name that uses a hyphen and no colon prefix; its text must stay exactly as
// written.
inline constexpr std::string_view AUDIO_LEVEL = "audio-level";
inline constexpr std::string_view SETTINGS_UPDATED = "settings:updated";
inline constexpr std::string_view AUTH_UPDATED = "auth:updated";
inline constexpr std::string_view AUTH_ERROR = "auth:error";
inline constexpr std::string_view TRANSCRIPT_UPDATED = "transcript:updated";
inline constexpr std::string_view TRANSCRIPT_REVIEW = "transcript:review";
inline constexpr std::string_view PANEL_REFRESH = "panel:refresh";
inline constexpr std::string_view PANEL_SHOW = "panel:show";
inline constexpr std::string_view TRAY_NAVIGATE = "tray:navigate";
inline constexpr std::string_view WORDS_UPDATED = "words:updated";
inline constexpr std::string_view NOTCH_PLACEMENT = "notch:placement";
inline constexpr std::string_view NOTCH_PREVIEW_TOGGLE = "notch:preview-toggle";
inline constexpr std::string_view NOTCH_HELLO = "notch:hello";
inline constexpr std::string_view NOTCH_HELLO_COMPLETE = "notch:hello-complete";
inline constexpr std::string_view NOTCH_COPIED = "notch:copied";
inline constexpr std::string_view ONBOARDING_TRANSCRIPT = "onboarding:transcript";
// Update progress has separate beta and dev events for download and for install, so one kind of
// report spans four names.
inline constexpr std::string_view BETA_UPDATE_PROGRESS = "beta-update:progress";
inline constexpr std::string_view DEV_UPDATE_PROGRESS = "dev-update:progress";
inline constexpr std::string_view BETA_UPDATE_INSTALL_PROGRESS = "beta-update:install-progress";
inline constexpr std::string_view DEV_UPDATE_INSTALL_PROGRESS = "dev-update:install-progress";
// A new event needs both its constant here and an entry in ALL. The array's length is deduced from
// its initializer, so nothing else needs to change.
inline constexpr std::string_view APP_UPDATE_CHECK_REQUESTED = "app:update-check-requested";

// Every event above, native to page except NOTCH_HELLO_COMPLETE, which a page sends.
inline constexpr std::array ALL = {
    DICTATION_STATE,
    DICTATION_READINESS,
    AUDIO_INPUT_FALLBACK,
    AUDIO_LEVEL,
    SETTINGS_UPDATED,
    AUTH_UPDATED,
    AUTH_ERROR,
    TRANSCRIPT_UPDATED,
    TRANSCRIPT_REVIEW,
    PANEL_REFRESH,
    PANEL_SHOW,
    TRAY_NAVIGATE,
    WORDS_UPDATED,
    NOTCH_PLACEMENT,
    NOTCH_PREVIEW_TOGGLE,
    NOTCH_HELLO,
    NOTCH_HELLO_COMPLETE,
    NOTCH_COPIED,
    ONBOARDING_TRANSCRIPT,
    BETA_UPDATE_PROGRESS,
    DEV_UPDATE_PROGRESS,
    BETA_UPDATE_INSTALL_PROGRESS,
    DEV_UPDATE_INSTALL_PROGRESS,
    APP_UPDATE_CHECK_REQUESTED,
};

}  // namespace tarnwick::event_names
