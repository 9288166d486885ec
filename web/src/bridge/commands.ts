// Generated from the native command descriptions by scripts/generate-page-commands; do not edit.

import { invoke } from "./shell";
import { toCommandResult, type CommandResult } from "./result";

export type NotchPlacementPayload = {
  hasNotch: boolean;
  behindNotch: boolean;
  notchWidth: number;
  notchHeight: number;
  leftEarWidth: number;
  rightEarWidth: number;
  occludedTop: number;
  menuBarHeight: number;
  panelWidth: number;
  panelHeight: number;
  screenWidth: number;
  x: number;
  y: number;
  scale: number;
  displayId: string;
  workLeft: number;
  workTop: number;
  workWidth: number;
  workHeight: number;
};

export type DictationPhase = "idle" | "starting" | "listening" | "paused" | "transcribing" | "cleaning" | "pasting" | "pasted" | "error";

export type PublicAppSettings = {
  shortcut: ShortcutBinding;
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
  floatingOverlayPositions: { [key: string]: FloatingOverlayPosition };
  revision?: string;
};

export type ShortcutBinding = string;

export type DictationMode = "toggle" | "pushToTalk";

export type Tone = "natural" | "professional";

export type ThemePreference = "system" | "light" | "dark";

export type OverlayPlacement = "auto" | "notch" | "floating";

export type FloatingOverlayPosition = {
  x: number;
  y: number;
};

export type InputDevice = {
  name: string;
  isDefault: boolean;
};

export type ReviewPayload = {
  id: number;
  text: string;
  wordCount: number;
  durationSecs: number;
  tone: Tone;
  language: string | null;
};

export type TranscriptRecord = {
  id: number;
  rawText: string;
  finalText: string;
  timestamp: number;
  durationSecs: number;
  language: string | null;
  wordCount: number;
  audioPath: string | null;
  audioSaved: boolean;
  status: string;
  error: string | null;
  sessionId: string | null;
};

export type TranslationResult = {
  text: string;
  sourceLanguage: string | null;
};

export type AuthStatus =
  | { kind: "signedOut" }
  | { kind: "signedIn"; userId: string; email: string; name: string; username: string; avatarUrl: string | null };

export type DeleteAccountResponse = {
  ok: boolean;
  reason: string | null;
};

export type WordsDoc = {
  vocabulary: string[];
  snippets: Snippet[];
  cue: string;
  syncedAt: number;
  dirty: boolean;
  revision?: string;
};

export type Snippet = {
  id: string;
  name: string;
  trigger: string;
  expansion: string;
};

export type WordsInput = {
  vocabulary: string[];
  snippets: Snippet[];
  cue: string;
  revision: string;
};

export type OnboardingState = {
  completed: boolean;
  step: string | null;
};

export type PermissionStatus = {
  mic: MicPermission;
  accessibility: boolean;
};

export type MicPermission = "granted" | "denied" | "notDetermined";

export type ReleaseNotes = {
  version: string;
  date: string;
  summary: string;
  media: ReleaseMedia[];
  sections: ReleaseNotesSection[];
};

export type ReleaseMedia = {
  kind: ReleaseMediaKind;
  url: string;
  title: string;
  description: string;
};

export type ReleaseMediaKind = "video" | "image";

export type ReleaseNotesSection = {
  title: string;
  items: ReleaseNoteItem[];
};

export type ReleaseNoteItem = {
  icon: string | null;
  title: string;
  description: string;
};

export type DictationReadiness =
  | { kind: "ready" }
  | { kind: "attention"; message: string };

export type MonthlyStats = {
  month: string;
  wordsDictated: number;
  minutesRecorded: number;
  dictationCount: number;
  translationsUsed: number;
  averageWordsPerDictation: number;
  typingTimeSavedMinutes: number;
  topLanguages: LanguageCount[];
};

export type LanguageCount = {
  language: string;
  count: number;
};

export type DashboardStats = {
  month: string;
  wordsDictated: number;
  wordsPrevMonth: number;
  minutesRecorded: number;
  dictationCount: number;
  averageWpm: number;
  fixesMade: number;
  fillersRemoved: number;
  currentStreakDays: number;
  longestStreakDays: number;
  heatmap: DayActivity[];
  typingTimeSavedMinutes: number;
  peakDay: string | null;
  peakDayWords: number;
  longestDictationSecs: number;
  yearHeatmap: DayActivity[];
};

export type DayActivity = {
  day: string;
  words: number;
  seconds: number;
};

export type TranscriptPage = {
  items: TranscriptRecord[];
  total: number;
};

export type BetaUpdateInfo = {
  version: string;
};

export type DevUpdateInfo = {
  version: string;
};

export type ShortcutRegistration = {
  shortcut: ShortcutBinding | null;
  error: string | null;
};

export type ReleaseInfo = {
  channel: ReleaseChannel;
  hasDevTools: boolean;
  forceOnboardingEveryLaunch: boolean;
  autoUpdateEnabled: boolean;
};

export type ReleaseChannel = "dev" | "beta" | "stable";

export type DevToolsState = {
  available: boolean;
  visible: boolean;
};

export const commands = {
  async getNotchPlacement(): Promise<CommandResult<NotchPlacementPayload | null, string>> {
    return toCommandResult(invoke<NotchPlacementPayload | null>("get_notch_placement"));
  },
  async refreshNotchOverlay(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("refresh_notch_overlay"));
  },
  async setNotchClickThrough(ignore: boolean, interactiveWidth: number, interactiveHeight: number): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("set_notch_click_through", { ignore, interactiveWidth, interactiveHeight }));
  },
  async setFloatingOverlayClickThrough(ignore: boolean): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("set_floating_overlay_click_through", { ignore }));
  },
  async updateFloatingOverlayPosition(x: number, y: number): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("update_floating_overlay_position", { x, y }));
  },
  async hideCompanionCmd(): Promise<null> {
    return invoke<null>("hide_companion_cmd");
  },
  async hideReviewPanelCmd(): Promise<null> {
    return invoke<null>("hide_review_panel_cmd");
  },
  async toggleDictation(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("toggle_dictation"));
  },
  async startDictation(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("start_dictation"));
  },
  async stopDictation(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("stop_dictation"));
  },
  async stopAndSaveDictation(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("stop_and_save_dictation"));
  },
  async togglePauseDictation(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("toggle_pause_dictation"));
  },
  async getDictationState(): Promise<DictationPhase> {
    return invoke<DictationPhase>("get_dictation_state");
  },
  async getSettings(): Promise<PublicAppSettings> {
    return invoke<PublicAppSettings>("get_settings");
  },
  async saveSettingsCmd(settings: PublicAppSettings): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("save_settings_cmd", { settings }));
  },
  async listInputDevices(): Promise<InputDevice[]> {
    return invoke<InputDevice[]>("list_input_devices");
  },
  async setInputDeviceCmd(device: string | null): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("set_input_device_cmd", { device }));
  },
  async getPendingReview(): Promise<CommandResult<ReviewPayload | null, string>> {
    return toCommandResult(invoke<ReviewPayload | null>("get_pending_review"));
  },
  async updateReviewTranscript(id: number, text: string): Promise<CommandResult<TranscriptRecord, string>> {
    return toCommandResult(invoke<TranscriptRecord>("update_review_transcript", { id, text }));
  },
  async repolishReviewTranscript(id: number, tone: Tone): Promise<CommandResult<TranscriptRecord, string>> {
    return toCommandResult(invoke<TranscriptRecord>("repolish_review_transcript", { id, tone }));
  },
  async translateReviewTranscript(id: number, text: string, sourceLanguage: string | null, targetLanguage: string): Promise<CommandResult<TranslationResult, string>> {
    return toCommandResult(invoke<TranslationResult>("translate_review_transcript", { id, text, sourceLanguage, targetLanguage }));
  },
  async addReviewVocabulary(term: string): Promise<CommandResult<boolean, string>> {
    return toCommandResult(invoke<boolean>("add_review_vocabulary", { term }));
  },
  async copyReviewTranscript(id: number, text: string): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("copy_review_transcript", { id, text }));
  },
  async pasteReviewTranscript(id: number, text: string): Promise<CommandResult<boolean, string>> {
    return toCommandResult(invoke<boolean>("paste_review_transcript", { id, text }));
  },
  async dismissReview(): Promise<null> {
    return invoke<null>("dismiss_review");
  },
  async getAuthStatus(): Promise<AuthStatus> {
    return invoke<AuthStatus>("get_auth_status");
  },
  async takeAuthError(): Promise<string | null> {
    return invoke<string | null>("take_auth_error");
  },
  async requestSignInLink(email: string, name: string): Promise<CommandResult<string, string>> {
    return toCommandResult(invoke<string>("request_sign_in_link", { email, name }));
  },
  async devSignInCmd(email: string, name: string): Promise<CommandResult<AuthStatus, string>> {
    return toCommandResult(invoke<AuthStatus>("dev_sign_in_cmd", { email, name }));
  },
  async signInComplete(callbackUrl: string): Promise<CommandResult<AuthStatus, string>> {
    return toCommandResult(invoke<AuthStatus>("sign_in_complete", { callbackUrl }));
  },
  async signInWithToken(accessToken: string, refreshToken: string | null): Promise<CommandResult<AuthStatus, string>> {
    return toCommandResult(invoke<AuthStatus>("sign_in_with_token", { accessToken, refreshToken }));
  },
  async signOut(): Promise<CommandResult<AuthStatus, string>> {
    return toCommandResult(invoke<AuthStatus>("sign_out"));
  },
  async deleteAccount(confirmEmail: string): Promise<CommandResult<DeleteAccountResponse, string>> {
    return toCommandResult(invoke<DeleteAccountResponse>("delete_account", { confirmEmail }));
  },
  async updateProfileName(name: string): Promise<CommandResult<AuthStatus, string>> {
    return toCommandResult(invoke<AuthStatus>("update_profile_name", { name }));
  },
  async updateUsername(username: string): Promise<CommandResult<AuthStatus, string>> {
    return toCommandResult(invoke<AuthStatus>("update_username", { username }));
  },
  async getWords(): Promise<CommandResult<WordsDoc, string>> {
    return toCommandResult(invoke<WordsDoc>("get_words"));
  },
  async saveWords(words: WordsInput): Promise<CommandResult<WordsDoc, string>> {
    return toCommandResult(invoke<WordsDoc>("save_words", { words }));
  },
  async uploadAvatar(dataBase64: string, contentType: string): Promise<CommandResult<AuthStatus, string>> {
    return toCommandResult(invoke<AuthStatus>("upload_avatar", { dataBase64, contentType }));
  },
  async removeAvatar(): Promise<CommandResult<AuthStatus, string>> {
    return toCommandResult(invoke<AuthStatus>("remove_avatar"));
  },
  async ensureAnonymousSession(force: boolean): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("ensure_anonymous_session", { force }));
  },
  async getOnboardingState(): Promise<OnboardingState> {
    return invoke<OnboardingState>("get_onboarding_state");
  },
  async setOnboardingStep(step: string): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("set_onboarding_step", { step }));
  },
  async finishOnboarding(openSettings: boolean): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("finish_onboarding", { openSettings }));
  },
  async resetOnboarding(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("reset_onboarding"));
  },
  async getPermissionStatus(): Promise<PermissionStatus> {
    return invoke<PermissionStatus>("get_permission_status");
  },
  async requestMicPermission(): Promise<null> {
    return invoke<null>("request_mic_permission");
  },
  async openPrivacySettings(pane: string): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("open_privacy_settings", { pane }));
  },
  async onboardingRepolishDemo(text: string, tone: Tone): Promise<CommandResult<string, string>> {
    return toCommandResult(invoke<string>("onboarding_repolish_demo", { text, tone }));
  },
  async onboardingTranslateDemo(text: string, targetLanguage: string): Promise<CommandResult<TranslationResult, string>> {
    return toCommandResult(invoke<TranslationResult>("onboarding_translate_demo", { text, targetLanguage }));
  },
  async getReleaseNotes(): Promise<CommandResult<ReleaseNotes[], string>> {
    return toCommandResult(invoke<ReleaseNotes[]>("get_release_notes"));
  },
  async openWhatsNewWindow(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("open_whats_new_window"));
  },
  async dismissWhatsNew(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("dismiss_whats_new"));
  },
  async getDictationReadiness(): Promise<DictationReadiness> {
    return invoke<DictationReadiness>("get_dictation_readiness");
  },
  async getLastTranscript(): Promise<CommandResult<TranscriptRecord | null, string>> {
    return toCommandResult(invoke<TranscriptRecord | null>("get_last_transcript"));
  },
  async getMonthlyStats(): Promise<CommandResult<MonthlyStats, string>> {
    return toCommandResult(invoke<MonthlyStats>("get_monthly_stats"));
  },
  async getDashboardStats(): Promise<CommandResult<DashboardStats, string>> {
    return toCommandResult(invoke<DashboardStats>("get_dashboard_stats"));
  },
  async getStatsForRange(start: string, end: string): Promise<CommandResult<DashboardStats, string>> {
    return toCommandResult(invoke<DashboardStats>("get_stats_for_range", { start, end }));
  },
  async getStatsForMonth(month: string): Promise<CommandResult<DashboardStats, string>> {
    return toCommandResult(invoke<DashboardStats>("get_stats_for_month", { month }));
  },
  async getStatsMonths(): Promise<CommandResult<string[], string>> {
    return toCommandResult(invoke<string[]>("get_stats_months"));
  },
  async copyLastTranscript(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("copy_last_transcript"));
  },
  async getTranscriptHistory(limit: number, offset: number): Promise<CommandResult<TranscriptPage, string>> {
    return toCommandResult(invoke<TranscriptPage>("get_transcript_history", { limit, offset }));
  },
  async searchTranscripts(query: string, limit: number, offset: number): Promise<CommandResult<TranscriptPage, string>> {
    return toCommandResult(invoke<TranscriptPage>("search_transcripts", { query, limit, offset }));
  },
  async getTranscriptCount(): Promise<CommandResult<number, string>> {
    return toCommandResult(invoke<number>("get_transcript_count"));
  },
  async deleteTranscript(id: number, sessionId: string | null): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("delete_transcript", { id, sessionId }));
  },
  async retryTranscript(id: number, sessionId: string | null): Promise<CommandResult<TranscriptRecord, string>> {
    return toCommandResult(invoke<TranscriptRecord>("retry_transcript", { id, sessionId }));
  },
  async cleanupTranscript(id: number, sessionId: string | null): Promise<CommandResult<TranscriptRecord, string>> {
    return toCommandResult(invoke<TranscriptRecord>("cleanup_transcript", { id, sessionId }));
  },
  async exportTranscripts(): Promise<CommandResult<string | null, string>> {
    return toCommandResult(invoke<string | null>("export_transcripts"));
  },
  async saveShareImage(fileName: string, pngBase64: string): Promise<CommandResult<string, string>> {
    return toCommandResult(invoke<string>("save_share_image", { fileName, pngBase64 }));
  },
  async checkBetaUpdate(): Promise<CommandResult<BetaUpdateInfo | null, string>> {
    return toCommandResult(invoke<BetaUpdateInfo | null>("check_beta_update"));
  },
  async downloadBetaUpdate(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("download_beta_update"));
  },
  async installBetaUpdate(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("install_beta_update"));
  },
  async checkDevUpdate(): Promise<CommandResult<DevUpdateInfo | null, string>> {
    return toCommandResult(invoke<DevUpdateInfo | null>("check_dev_update"));
  },
  async downloadDevUpdate(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("download_dev_update"));
  },
  async installDevUpdate(): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("install_dev_update"));
  },
  async updateGlobalShortcut(shortcut: string | null): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("update_global_shortcut", { shortcut }));
  },
  async getShortcutRegistration(): Promise<CommandResult<ShortcutRegistration, string>> {
    return toCommandResult(invoke<ShortcutRegistration>("get_shortcut_registration"));
  },
  async updateCompanionPosition(x: number, y: number): Promise<CommandResult<null, string>> {
    return toCommandResult(invoke<null>("update_companion_position", { x, y }));
  },
  async quitApp(): Promise<null> {
    return invoke<null>("quit_app");
  },
  async checkAccessibility(): Promise<boolean> {
    return invoke<boolean>("check_accessibility");
  },
  async requestAccessibility(): Promise<null> {
    return invoke<null>("request_accessibility");
  },
  async isDevBuild(): Promise<boolean> {
    return invoke<boolean>("is_dev_build");
  },
  async getReleaseInfo(): Promise<ReleaseInfo> {
    return invoke<ReleaseInfo>("get_release_info");
  },
  async getDevToolsState(): Promise<DevToolsState> {
    return invoke<DevToolsState>("get_dev_tools_state");
  },
  async setDevToolsVisible(visible: boolean): Promise<CommandResult<DevToolsState, string>> {
    return toCommandResult(invoke<DevToolsState>("set_dev_tools_visible", { visible }));
  },
};
