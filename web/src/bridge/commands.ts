// Stand-in for the module generated from the native command descriptions, holding only the
// entries the pages call so far. The generated module replaces this file whole.
import { invoke } from "./shell";
import { toCommandResult, type CommandResult } from "./result";

export type DictationMode = "toggle" | "pushToTalk";
export type Tone = "natural" | "professional";
export type ThemePreference = "system" | "light" | "dark";
export type OverlayPlacement = "auto" | "notch" | "floating";
export type FloatingOverlayPosition = { x: number; y: number };
export type PublicAppSettings = {
  shortcut: string;
  dictationMode: DictationMode;
  autoPaste: boolean;
  showDictationBar: boolean;
  showTranscriptPreview: boolean;
  companionX: number | null;
  companionY: number | null;
  soundOnStartStop: boolean;
  tone: Tone;
  spokenLanguage: string;
  outputLanguage: string;
  vocabulary: string[];
  keepAudioRecordings: boolean;
  transcriptRetentionDays: number | null;
  betaUpdatesEnabled: boolean;
  themePreference: ThemePreference;
  inputDevice: string | null;
  homeStatPicks: string[];
  analyticsEnabled: boolean;
  overlayPlacement: OverlayPlacement;
  floatingOverlayPositions: { [key in string]?: FloatingOverlayPosition };
};
type Record_ = { [key in string]?: unknown };
export type NotchPlacementPayload = Record_;
export type DictationPhase = string;
export type InputDevice = Record_;
export type ReviewPayload = Record_;
export type TranscriptRecord = Record_;
export type TranscriptPage = Record_;
export type TranslationResult = Record_;
export type AuthStatus = { kind: string } & Record_;
export type DeleteAccountResponse = Record_;
export type WordsDoc = Record_;
export type WordsInput = Record_;
export type OnboardingState = Record_;
export type PermissionStatus = Record_;
export type ReleaseNotes = Record_;
export type DictationReadiness = { kind: string } & Record_;
export type DashboardStats = Record_;
export type BetaUpdateInfo = Record_;
export type DevUpdateInfo = Record_;
export type ReleaseInfo = Record_;
export type DevToolsState = Record_;

export const commands = {
  async getNotchPlacement(): Promise<CommandResult<NotchPlacementPayload | null, string>> { return toCommandResult(invoke("get_notch_placement")); },
  async updateFloatingOverlayPosition(x: number, y: number): Promise<CommandResult<null, string>> { return toCommandResult(invoke("update_floating_overlay_position", { x, y })); },
  async hideCompanionCmd(): Promise<null> { return invoke("hide_companion_cmd"); },
  async startDictation(): Promise<CommandResult<null, string>> { return toCommandResult(invoke("start_dictation")); },
  async stopDictation(): Promise<CommandResult<null, string>> { return toCommandResult(invoke("stop_dictation")); },
  async stopAndSaveDictation(): Promise<CommandResult<null, string>> { return toCommandResult(invoke("stop_and_save_dictation")); },
  async togglePauseDictation(): Promise<CommandResult<null, string>> { return toCommandResult(invoke("toggle_pause_dictation")); },
  async getDictationState(): Promise<DictationPhase> { return invoke("get_dictation_state"); },
  async getSettings(): Promise<PublicAppSettings> { return invoke("get_settings"); },
  async saveSettingsCmd(settings: PublicAppSettings): Promise<CommandResult<null, string>> { return toCommandResult(invoke("save_settings_cmd", { settings })); },
  async listInputDevices(): Promise<InputDevice[]> { return invoke("list_input_devices"); },
  async setInputDeviceCmd(device: string | null): Promise<CommandResult<null, string>> { return toCommandResult(invoke("set_input_device_cmd", { device })); },
  async getPendingReview(): Promise<CommandResult<ReviewPayload | null, string>> { return toCommandResult(invoke("get_pending_review")); },
  async updateReviewTranscript(id: number, text: string): Promise<CommandResult<TranscriptRecord, string>> { return toCommandResult(invoke("update_review_transcript", { id, text })); },
  async repolishReviewTranscript(id: number, tone: Tone): Promise<CommandResult<TranscriptRecord, string>> { return toCommandResult(invoke("repolish_review_transcript", { id, tone })); },
  async translateReviewTranscript(id: number, text: string, sourceLanguage: string | null, targetLanguage: string): Promise<CommandResult<TranslationResult, string>> { return toCommandResult(invoke("translate_review_transcript", { id, text, sourceLanguage, targetLanguage })); },
  async addReviewVocabulary(term: string): Promise<CommandResult<boolean, string>> { return toCommandResult(invoke("add_review_vocabulary", { term })); },
  async copyReviewTranscript(id: number, text: string): Promise<CommandResult<null, string>> { return toCommandResult(invoke("copy_review_transcript", { id, text })); },
  async dismissReview(): Promise<null> { return invoke("dismiss_review"); },
  async getAuthStatus(): Promise<AuthStatus> { return invoke("get_auth_status"); },
  async takeAuthError(): Promise<string | null> { return invoke("take_auth_error"); },
  async requestSignInLink(email: string, name: string): Promise<CommandResult<string, string>> { return toCommandResult(invoke("request_sign_in_link", { email, name })); },
  async devSignInCmd(email: string, name: string): Promise<CommandResult<AuthStatus, string>> { return toCommandResult(invoke("dev_sign_in_cmd", { email, name })); },
  async signInWithToken(accessToken: string, refreshToken: string | null): Promise<CommandResult<AuthStatus, string>> { return toCommandResult(invoke("sign_in_with_token", { accessToken, refreshToken })); },
  async signOut(): Promise<CommandResult<AuthStatus, string>> { return toCommandResult(invoke("sign_out")); },
  async deleteAccount(confirmEmail: string): Promise<CommandResult<DeleteAccountResponse, string>> { return toCommandResult(invoke("delete_account", { confirmEmail })); },
  async updateProfileName(name: string): Promise<CommandResult<AuthStatus, string>> { return toCommandResult(invoke("update_profile_name", { name })); },
  async updateUsername(username: string): Promise<CommandResult<AuthStatus, string>> { return toCommandResult(invoke("update_username", { username })); },
  async getWords(): Promise<WordsDoc> { return invoke("get_words"); },
  async saveWords(words: WordsInput): Promise<CommandResult<WordsDoc, string>> { return toCommandResult(invoke("save_words", { words })); },
  async uploadAvatar(dataBase64: string, contentType: string): Promise<CommandResult<AuthStatus, string>> { return toCommandResult(invoke("upload_avatar", { dataBase64, contentType })); },
  async removeAvatar(): Promise<CommandResult<AuthStatus, string>> { return toCommandResult(invoke("remove_avatar")); },
  async ensureAnonymousSession(force: boolean): Promise<CommandResult<null, string>> { return toCommandResult(invoke("ensure_anonymous_session", { force })); },
  async getOnboardingState(): Promise<OnboardingState> { return invoke("get_onboarding_state"); },
  async setOnboardingStep(step: string): Promise<CommandResult<null, string>> { return toCommandResult(invoke("set_onboarding_step", { step })); },
  async finishOnboarding(openSettings: boolean): Promise<CommandResult<null, string>> { return toCommandResult(invoke("finish_onboarding", { openSettings })); },
  async resetOnboarding(): Promise<CommandResult<null, string>> { return toCommandResult(invoke("reset_onboarding")); },
  async getPermissionStatus(): Promise<PermissionStatus> { return invoke("get_permission_status"); },
  async requestMicPermission(): Promise<null> { return invoke("request_mic_permission"); },
  async openPrivacySettings(pane: string): Promise<CommandResult<null, string>> { return toCommandResult(invoke("open_privacy_settings", { pane })); },
  async getReleaseNotes(): Promise<CommandResult<ReleaseNotes[], string>> { return toCommandResult(invoke("get_release_notes")); },
  async openWhatsNewWindow(): Promise<CommandResult<null, string>> { return toCommandResult(invoke("open_whats_new_window")); },
  async dismissWhatsNew(): Promise<CommandResult<null, string>> { return toCommandResult(invoke("dismiss_whats_new")); },
  async getDictationReadiness(): Promise<DictationReadiness> { return invoke("get_dictation_readiness"); },
  async getStatsForRange(start: string, end: string): Promise<CommandResult<DashboardStats, string>> { return toCommandResult(invoke("get_stats_for_range", { start, end })); },
  async getTranscriptHistory(limit: number, offset: number): Promise<CommandResult<TranscriptPage, string>> { return toCommandResult(invoke("get_transcript_history", { limit, offset })); },
  async searchTranscripts(query: string, limit: number, offset: number): Promise<CommandResult<TranscriptPage, string>> { return toCommandResult(invoke("search_transcripts", { query, limit, offset })); },
  async getTranscriptCount(): Promise<CommandResult<number, string>> { return toCommandResult(invoke("get_transcript_count")); },
  async deleteTranscript(id: number): Promise<CommandResult<null, string>> { return toCommandResult(invoke("delete_transcript", { id })); },
  async retryTranscript(id: number): Promise<CommandResult<TranscriptRecord, string>> { return toCommandResult(invoke("retry_transcript", { id })); },
  async cleanupTranscript(id: number): Promise<CommandResult<TranscriptRecord, string>> { return toCommandResult(invoke("cleanup_transcript", { id })); },
  async exportTranscripts(): Promise<CommandResult<string | null, string>> { return toCommandResult(invoke("export_transcripts")); },
  async checkBetaUpdate(): Promise<CommandResult<BetaUpdateInfo | null, string>> { return toCommandResult(invoke("check_beta_update")); },
  async downloadBetaUpdate(): Promise<CommandResult<null, string>> { return toCommandResult(invoke("download_beta_update")); },
  async installBetaUpdate(): Promise<CommandResult<null, string>> { return toCommandResult(invoke("install_beta_update")); },
  async checkDevUpdate(): Promise<CommandResult<DevUpdateInfo | null, string>> { return toCommandResult(invoke("check_dev_update")); },
  async downloadDevUpdate(): Promise<CommandResult<null, string>> { return toCommandResult(invoke("download_dev_update")); },
  async installDevUpdate(): Promise<CommandResult<null, string>> { return toCommandResult(invoke("install_dev_update")); },
  async updateGlobalShortcut(shortcut: string | null): Promise<CommandResult<null, string>> { return toCommandResult(invoke("update_global_shortcut", { shortcut })); },
  async updateCompanionPosition(x: number, y: number): Promise<CommandResult<null, string>> { return toCommandResult(invoke("update_companion_position", { x, y })); },
  async quitApp(): Promise<null> { return invoke("quit_app"); },
  async requestAccessibility(): Promise<null> { return invoke("request_accessibility"); },
  async getReleaseInfo(): Promise<ReleaseInfo> { return invoke("get_release_info"); },
  async getDevToolsState(): Promise<DevToolsState> { return invoke("get_dev_tools_state"); },
  async setDevToolsVisible(visible: boolean): Promise<CommandResult<DevToolsState, string>> { return toCommandResult(invoke("set_dev_tools_visible", { visible })); },
};
