/*
 * Fixes the wire name of every command the pages can call as a constant whose text is the
 * constant's own name in lower case, and gathers them all in ALL. The constants are inline
 * constexpr string_views over string literals, so every translation unit shares one definition and
 * the views stay valid for the whole run. The description rows and Rows::add spell some of these
 * names as literals of their own, so renaming a constant here needs the same edit there.
 */
#pragma once

#include <array>
#include <string_view>

// The names of the commands the pages call. The registrations under commands/ use these, and the
// pages' typed wrappers are made from this list.
namespace tarnwick::bindings::command_names {

// Constants are kept in ascending order of their text, the order that ALL repeats.
inline constexpr std::string_view ADD_REVIEW_VOCABULARY = "add_review_vocabulary";
inline constexpr std::string_view CHECK_ACCESSIBILITY = "check_accessibility";
// The beta and dev update commands come as matching check, download and install triples.
inline constexpr std::string_view CHECK_BETA_UPDATE = "check_beta_update";
inline constexpr std::string_view CHECK_DEV_UPDATE = "check_dev_update";
inline constexpr std::string_view CLEANUP_TRANSCRIPT = "cleanup_transcript";
inline constexpr std::string_view COPY_LAST_TRANSCRIPT = "copy_last_transcript";
inline constexpr std::string_view COPY_REVIEW_TRANSCRIPT = "copy_review_transcript";
// Described as Async, taking the app handle and a confirm_email string and returning a
// delete_account_response or an error.
inline constexpr std::string_view DELETE_ACCOUNT = "delete_account";
inline constexpr std::string_view DELETE_TRANSCRIPT = "delete_transcript";
// The _cmd suffix is part of the name the pages send; the command is described as Async, taking an
// e-mail and a name and returning the account view or an error.
inline constexpr std::string_view DEV_SIGN_IN_CMD = "dev_sign_in_cmd";
inline constexpr std::string_view DISMISS_REVIEW = "dismiss_review";
inline constexpr std::string_view DISMISS_WHATS_NEW = "dismiss_whats_new";
inline constexpr std::string_view DOWNLOAD_BETA_UPDATE = "download_beta_update";
inline constexpr std::string_view DOWNLOAD_DEV_UPDATE = "download_dev_update";
// Takes a force flag besides the app handle; its only result is a null value or an error.
inline constexpr std::string_view ENSURE_ANONYMOUS_SESSION = "ensure_anonymous_session";
inline constexpr std::string_view EXPORT_TRANSCRIPTS = "export_transcripts";
inline constexpr std::string_view FINISH_ONBOARDING = "finish_onboarding";
// Sync with only the app handle, and returns the account view directly rather than wrapped as
// value-or-error.
inline constexpr std::string_view GET_AUTH_STATUS = "get_auth_status";
inline constexpr std::string_view GET_DASHBOARD_STATS = "get_dashboard_stats";
inline constexpr std::string_view GET_DEV_TOOLS_STATE = "get_dev_tools_state";
// Async, yet it returns the readiness notice directly rather than wrapped as value-or-error.
inline constexpr std::string_view GET_DICTATION_READINESS = "get_dictation_readiness";
inline constexpr std::string_view GET_DICTATION_STATE = "get_dictation_state";
inline constexpr std::string_view GET_LAST_TRANSCRIPT = "get_last_transcript";
inline constexpr std::string_view GET_MONTHLY_STATS = "get_monthly_stats";
inline constexpr std::string_view GET_NOTCH_PLACEMENT = "get_notch_placement";
inline constexpr std::string_view GET_ONBOARDING_STATE = "get_onboarding_state";
inline constexpr std::string_view GET_PENDING_REVIEW = "get_pending_review";
inline constexpr std::string_view GET_PERMISSION_STATUS = "get_permission_status";
inline constexpr std::string_view GET_RELEASE_INFO = "get_release_info";
inline constexpr std::string_view GET_RELEASE_NOTES = "get_release_notes";
inline constexpr std::string_view GET_SETTINGS = "get_settings";
inline constexpr std::string_view GET_SHORTCUT_REGISTRATION = "get_shortcut_registration";
inline constexpr std::string_view GET_STATS_FOR_MONTH = "get_stats_for_month";
inline constexpr std::string_view GET_STATS_FOR_RANGE = "get_stats_for_range";
inline constexpr std::string_view GET_STATS_MONTHS = "get_stats_months";
inline constexpr std::string_view GET_TRANSCRIPT_COUNT = "get_transcript_count";
inline constexpr std::string_view GET_TRANSCRIPT_HISTORY = "get_transcript_history";
inline constexpr std::string_view GET_WORDS = "get_words";
inline constexpr std::string_view HIDE_COMPANION_CMD = "hide_companion_cmd";
inline constexpr std::string_view HIDE_REVIEW_PANEL_CMD = "hide_review_panel_cmd";
inline constexpr std::string_view INSTALL_BETA_UPDATE = "install_beta_update";
inline constexpr std::string_view INSTALL_DEV_UPDATE = "install_dev_update";
inline constexpr std::string_view IS_DEV_BUILD = "is_dev_build";
// Rows::add compares against this exact text and never marks the command asynchronous, whatever
// its Runs value, leaving it to the dispatcher to move the body off the main thread.
inline constexpr std::string_view LIST_INPUT_DEVICES = "list_input_devices";
// The two onboarding demos are the account group's AsyncServiceLine rows, and besides the handle
// they receive the shell's state, which the pages do not send.
inline constexpr std::string_view ONBOARDING_REPOLISH_DEMO = "onboarding_repolish_demo";
inline constexpr std::string_view ONBOARDING_TRANSLATE_DEMO = "onboarding_translate_demo";
// The only account-group row without the app handle: its sole argument is the pane name.
inline constexpr std::string_view OPEN_PRIVACY_SETTINGS = "open_privacy_settings";
inline constexpr std::string_view OPEN_WHATS_NEW_WINDOW = "open_whats_new_window";
inline constexpr std::string_view PASTE_REVIEW_TRANSCRIPT = "paste_review_transcript";
inline constexpr std::string_view QUIT_APP = "quit_app";
inline constexpr std::string_view REFRESH_NOTCH_OVERLAY = "refresh_notch_overlay";
inline constexpr std::string_view REMOVE_AVATAR = "remove_avatar";
inline constexpr std::string_view REPOLISH_REVIEW_TRANSCRIPT = "repolish_review_transcript";
inline constexpr std::string_view REQUEST_ACCESSIBILITY = "request_accessibility";
inline constexpr std::string_view REQUEST_MIC_PERMISSION = "request_mic_permission";
// Returns a string or an error, unlike the other sign-in commands, which return the account view.
inline constexpr std::string_view REQUEST_SIGN_IN_LINK = "request_sign_in_link";
inline constexpr std::string_view RESET_ONBOARDING = "reset_onboarding";
inline constexpr std::string_view RETRY_TRANSCRIPT = "retry_transcript";
inline constexpr std::string_view SAVE_SETTINGS_CMD = "save_settings_cmd";
inline constexpr std::string_view SAVE_SHARE_IMAGE = "save_share_image";
// Takes the words input record and returns the updated words document or an error.
inline constexpr std::string_view SAVE_WORDS = "save_words";
inline constexpr std::string_view SEARCH_TRANSCRIPTS = "search_transcripts";
inline constexpr std::string_view SET_DEV_TOOLS_VISIBLE = "set_dev_tools_visible";
inline constexpr std::string_view SET_FLOATING_OVERLAY_CLICK_THROUGH =
    "set_floating_overlay_click_through";
inline constexpr std::string_view SET_INPUT_DEVICE_CMD = "set_input_device_cmd";
inline constexpr std::string_view SET_NOTCH_CLICK_THROUGH = "set_notch_click_through";
inline constexpr std::string_view SET_ONBOARDING_STEP = "set_onboarding_step";
// Async; takes a callback_url string and returns the account view or an error.
inline constexpr std::string_view SIGN_IN_COMPLETE = "sign_in_complete";
// Described as Sync, unlike the other sign-in commands; refresh_token may be left out.
inline constexpr std::string_view SIGN_IN_WITH_TOKEN = "sign_in_with_token";
inline constexpr std::string_view SIGN_OUT = "sign_out";
inline constexpr std::string_view START_DICTATION = "start_dictation";
inline constexpr std::string_view STOP_AND_SAVE_DICTATION = "stop_and_save_dictation";
inline constexpr std::string_view STOP_DICTATION = "stop_dictation";
// Described as taking and clearing the last sign-in error, returning an optional string.
inline constexpr std::string_view TAKE_AUTH_ERROR = "take_auth_error";
inline constexpr std::string_view TOGGLE_DICTATION = "toggle_dictation";
inline constexpr std::string_view TOGGLE_PAUSE_DICTATION = "toggle_pause_dictation";
inline constexpr std::string_view TRANSLATE_REVIEW_TRANSCRIPT = "translate_review_transcript";
inline constexpr std::string_view UPDATE_COMPANION_POSITION = "update_companion_position";
inline constexpr std::string_view UPDATE_FLOATING_OVERLAY_POSITION =
    "update_floating_overlay_position";
inline constexpr std::string_view UPDATE_GLOBAL_SHORTCUT = "update_global_shortcut";
// update_profile_name and update_username each take one string and return the account view or an
// error.
inline constexpr std::string_view UPDATE_PROFILE_NAME = "update_profile_name";
inline constexpr std::string_view UPDATE_REVIEW_TRANSCRIPT = "update_review_transcript";
inline constexpr std::string_view UPDATE_USERNAME = "update_username";
// Takes the image as base64 text together with its content type, and returns the account view or
// an error.
inline constexpr std::string_view UPLOAD_AVATAR = "upload_avatar";

// Deduced by class template argument deduction as a std::array of std::string_view sized to its
// entries; each constant above appears here once, in the same order.
inline constexpr std::array ALL = {
    ADD_REVIEW_VOCABULARY,
    CHECK_ACCESSIBILITY,
    CHECK_BETA_UPDATE,
    CHECK_DEV_UPDATE,
    CLEANUP_TRANSCRIPT,
    COPY_LAST_TRANSCRIPT,
    COPY_REVIEW_TRANSCRIPT,
    DELETE_ACCOUNT,
    DELETE_TRANSCRIPT,
    DEV_SIGN_IN_CMD,
    DISMISS_REVIEW,
    DISMISS_WHATS_NEW,
    DOWNLOAD_BETA_UPDATE,
    DOWNLOAD_DEV_UPDATE,
    ENSURE_ANONYMOUS_SESSION,
    EXPORT_TRANSCRIPTS,
    FINISH_ONBOARDING,
    GET_AUTH_STATUS,
    GET_DASHBOARD_STATS,
    GET_DEV_TOOLS_STATE,
    GET_DICTATION_READINESS,
    GET_DICTATION_STATE,
    GET_LAST_TRANSCRIPT,
    GET_MONTHLY_STATS,
    GET_NOTCH_PLACEMENT,
    GET_ONBOARDING_STATE,
    GET_PENDING_REVIEW,
    GET_PERMISSION_STATUS,
    GET_RELEASE_INFO,
    GET_RELEASE_NOTES,
    GET_SETTINGS,
    GET_SHORTCUT_REGISTRATION,
    GET_STATS_FOR_MONTH,
    GET_STATS_FOR_RANGE,
    GET_STATS_MONTHS,
    GET_TRANSCRIPT_COUNT,
    GET_TRANSCRIPT_HISTORY,
    GET_WORDS,
    HIDE_COMPANION_CMD,
    HIDE_REVIEW_PANEL_CMD,
    INSTALL_BETA_UPDATE,
    INSTALL_DEV_UPDATE,
    IS_DEV_BUILD,
    LIST_INPUT_DEVICES,
    ONBOARDING_REPOLISH_DEMO,
    ONBOARDING_TRANSLATE_DEMO,
    OPEN_PRIVACY_SETTINGS,
    OPEN_WHATS_NEW_WINDOW,
    PASTE_REVIEW_TRANSCRIPT,
    QUIT_APP,
    REFRESH_NOTCH_OVERLAY,
    REMOVE_AVATAR,
    REPOLISH_REVIEW_TRANSCRIPT,
    REQUEST_ACCESSIBILITY,
    REQUEST_MIC_PERMISSION,
    REQUEST_SIGN_IN_LINK,
    RESET_ONBOARDING,
    RETRY_TRANSCRIPT,
    SAVE_SETTINGS_CMD,
    SAVE_SHARE_IMAGE,
    SAVE_WORDS,
    SEARCH_TRANSCRIPTS,
    SET_DEV_TOOLS_VISIBLE,
    SET_FLOATING_OVERLAY_CLICK_THROUGH,
    SET_INPUT_DEVICE_CMD,
    SET_NOTCH_CLICK_THROUGH,
    SET_ONBOARDING_STEP,
    SIGN_IN_COMPLETE,
    SIGN_IN_WITH_TOKEN,
    SIGN_OUT,
    START_DICTATION,
    STOP_AND_SAVE_DICTATION,
    STOP_DICTATION,
    TAKE_AUTH_ERROR,
    TOGGLE_DICTATION,
    TOGGLE_PAUSE_DICTATION,
    TRANSLATE_REVIEW_TRANSCRIPT,
    UPDATE_COMPANION_POSITION,
    UPDATE_FLOATING_OVERLAY_POSITION,
    UPDATE_GLOBAL_SHORTCUT,
    UPDATE_PROFILE_NAME,
    UPDATE_REVIEW_TRANSCRIPT,
    UPDATE_USERNAME,
    UPLOAD_AVATAR,
};

}  // namespace tarnwick::bindings::command_names
