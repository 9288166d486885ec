// Every page's way into the native side: the command object, plain functions that answer data or
// raise the native message, the settings with the page's own copy of the defaults, the theme hook
// and the small formatters that all pages share.
import { clsx, type ClassValue } from "clsx";
import { useEffect } from "react";
import { twMerge } from "tailwind-merge";
import { commands } from "../bridge/commands";
import { toCommandResult, type CommandResult } from "../bridge/result";
import { insideShell, invoke, listen } from "../bridge/shell";

export { commands, toCommandResult };
export type { CommandResult };

type Commands = typeof commands;
type CommandName = keyof Commands;
type Answer<K extends CommandName> = Awaited<ReturnType<Commands[K]>>;
// Not distributive: each arm of an envelope would otherwise infer its own data type.
type Unwrapped<A> = [A] extends [CommandResult<infer T, string>] ? T : A;

export type AppSettings = Answer<"getSettings">;
export type ThemePreference = AppSettings["themePreference"];

const UNEXPECTED_ERROR = "An unexpected error occurred";
const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

export function errorMessage(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return UNEXPECTED_ERROR;
}

export function isCommandResult(value: unknown): value is CommandResult<unknown, unknown> {
  if (typeof value !== "object" || value === null || !("status" in value)) return false;
  return (
    (value.status === "ok" && Object.hasOwn(value, "data")) ||
    (value.status === "error" && Object.hasOwn(value, "error"))
  );
}

export async function unwrap<A>(call: () => Promise<A>): Promise<Unwrapped<A>> {
  try {
    const answer = await call();
    if (!isCommandResult(answer)) return answer as Unwrapped<A>;
    if (answer.status === "error") throw new Error(errorMessage(answer.error));
    return answer.data as Unwrapped<A>;
  } catch (error) {
    throw new Error(errorMessage(error));
  }
}

// Plain functions: the entry of the same name through unwrap, answering its data or nothing.
function returning<K extends CommandName>(name: K) {
  return (...args: Parameters<Commands[K]>): Promise<Unwrapped<Answer<K>>> =>
    unwrap(() => (commands[name] as (...a: Parameters<Commands[K]>) => Promise<Answer<K>>)(...args));
}
function succeeding<K extends CommandName>(name: K) {
  const call = returning(name);
  return async (...args: Parameters<Commands[K]>): Promise<void> => {
    await call(...args);
  };
}

export const getNotchPlacement = returning("getNotchPlacement");
export const updateFloatingOverlayPosition = succeeding("updateFloatingOverlayPosition");
export const hideCompanionCmd = succeeding("hideCompanionCmd");
export const startDictation = succeeding("startDictation");
export const stopDictation = succeeding("stopDictation");
export const stopAndSaveDictation = succeeding("stopAndSaveDictation");
export const togglePauseDictation = succeeding("togglePauseDictation");
export const getDictationState = returning("getDictationState");
export const listInputDevices = returning("listInputDevices");
export const setInputDeviceCmd = succeeding("setInputDeviceCmd");
export const getPendingReview = returning("getPendingReview");
export const updateReviewTranscript = returning("updateReviewTranscript");
export const repolishReviewTranscript = returning("repolishReviewTranscript");
export const translateReviewTranscript = returning("translateReviewTranscript");
export const addReviewVocabulary = returning("addReviewVocabulary");
export const copyReviewTranscript = succeeding("copyReviewTranscript");
export const getAuthStatus = returning("getAuthStatus");
export const takeAuthError = returning("takeAuthError");
export const requestSignInLink = returning("requestSignInLink");
export const devSignInCmd = returning("devSignInCmd");
export const signOut = returning("signOut");
export const deleteAccount = returning("deleteAccount");
export const updateProfileName = returning("updateProfileName");
export const updateUsername = returning("updateUsername");
export const getWords = returning("getWords");
export const saveWords = returning("saveWords");
export const uploadAvatar = returning("uploadAvatar");
export const removeAvatar = returning("removeAvatar");
export const ensureAnonymousSession = succeeding("ensureAnonymousSession");
export const getOnboardingState = returning("getOnboardingState");
export const setOnboardingStep = succeeding("setOnboardingStep");
export const finishOnboarding = succeeding("finishOnboarding");
export const resetOnboarding = succeeding("resetOnboarding");
export const getPermissionStatus = returning("getPermissionStatus");
export const requestMicPermission = succeeding("requestMicPermission");
export const openPrivacySettings = succeeding("openPrivacySettings");
export const getReleaseNotes = returning("getReleaseNotes");
export const openWhatsNewWindow = succeeding("openWhatsNewWindow");
export const dismissWhatsNew = succeeding("dismissWhatsNew");
export const getDictationReadiness = returning("getDictationReadiness");
export const getStatsForRange = returning("getStatsForRange");
export const getTranscriptHistory = returning("getTranscriptHistory");
export const searchTranscripts = returning("searchTranscripts");
export const getTranscriptCount = returning("getTranscriptCount");
export const deleteTranscript = succeeding("deleteTranscript");
export const retryTranscript = returning("retryTranscript");
export const cleanupTranscript = returning("cleanupTranscript");
export const exportTranscripts = returning("exportTranscripts");
export const checkBetaUpdate = returning("checkBetaUpdate");
export const downloadBetaUpdate = succeeding("downloadBetaUpdate");
export const installBetaUpdate = succeeding("installBetaUpdate");
export const checkDevUpdate = returning("checkDevUpdate");
export const downloadDevUpdate = succeeding("downloadDevUpdate");
export const installDevUpdate = succeeding("installDevUpdate");
export const updateGlobalShortcut = succeeding("updateGlobalShortcut");
export const updateCompanionPosition = succeeding("updateCompanionPosition");
export const quitApp = succeeding("quitApp");
export const requestAccessibility = succeeding("requestAccessibility");
export const getReleaseInfo = returning("getReleaseInfo");
export const getDevToolsState = returning("getDevToolsState");
export const setDevToolsVisible = returning("setDevToolsVisible");

// Callers may leave the refresh token out; the command wants an explicit null then.
export function signInWithToken(accessToken: string, refreshToken?: string | null) {
  return unwrap(() => commands.signInWithToken(accessToken, refreshToken ?? null));
}

// The review panel closes itself while answering; its caller wants the raw rejection, untouched.
export async function dismissReview(): Promise<void> {
  await commands.dismissReview();
}

export const defaultSettings: Readonly<AppSettings> = Object.freeze({
  shortcut: "Alt+Space",
  dictationMode: "toggle",
  autoPaste: false,
  showDictationBar: false,
  showTranscriptPreview: true,
  companionX: null,
  companionY: null,
  soundOnStartStop: false,
  tone: "natural",
  spokenLanguage: "auto",
  outputLanguage: "same",
  vocabulary: [],
  keepAudioRecordings: true,
  transcriptRetentionDays: null,
  betaUpdatesEnabled: false,
  themePreference: "system",
  inputDevice: null,
  homeStatPicks: ["words", "wpm", "saved", "currentStreak", "longestStreak"],
  analyticsEnabled: true,
  overlayPlacement: "auto",
  floatingOverlayPositions: {},
});

// Never fails: a page must always be able to draw, so a missing answer means the defaults.
export async function loadSettings(): Promise<AppSettings> {
  const defaults = structuredClone(defaultSettings) as AppSettings;
  try {
    const answer = await invoke<Partial<AppSettings>>("get_settings");
    return { ...defaults, ...answer };
  } catch {
    return defaults;
  }
}

export async function saveSettings({ settings }: { settings: AppSettings }): Promise<void> {
  await unwrap(() => commands.saveSettingsCmd(settings));
}

function systemPrefersDark(): boolean {
  return window.matchMedia(DARK_SCHEME_QUERY).matches;
}

export function applyTheme(preference: ThemePreference, systemDark: boolean = systemPrefersDark()): void {
  const dark = preference === "dark" || (preference !== "light" && systemDark);
  const root = document.documentElement;
  root.classList.toggle("dark", dark);
  root.style.colorScheme = dark ? "dark" : "light";
  if (!insideShell()) return;
  const theme = preference === "light" || preference === "dark" ? preference : null;
  invoke("app:set_theme", { theme }).catch(() => {});
}

export function useDarkMode(): void {
  useEffect(() => {
    let mounted = true;
    let preference: ThemePreference = "system";
    const query = window.matchMedia(DARK_SCHEME_QUERY);
    const apply = () => applyTheme(preference, query.matches);
    // Overlapping reads each apply on arrival, so the last answer to arrive wins.
    const reload = () => {
      void loadSettings().then((settings) => {
        if (!mounted) return;
        preference = settings.themePreference;
        apply();
      });
    };
    apply();
    reload();
    query.addEventListener("change", apply);
    let unlisten: (() => void) | undefined;
    listen("settings:updated", reload).then(
      (stop) => (mounted ? (unlisten = stop) : stop()),
      () => {},
    );
    return () => {
      mounted = false;
      query.removeEventListener("change", apply);
      unlisten?.();
    };
  }, []);
}

const wholeNumber = new Intl.NumberFormat("en-US", { maximumFractionDigits: 0 });
const oneDecimal = new Intl.NumberFormat("en-US", { maximumFractionDigits: 1 });

export function formatNumber(value: number): string {
  if (!Number.isFinite(value)) return "0";
  return (Number.isInteger(value) ? wholeNumber : oneDecimal).format(value);
}

export function toLocalDateKey(date: Date): string {
  const pad = (n: number, width: number) => String(n).padStart(width, "0");
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

export function emailLocalPart(text: string): string {
  const trimmed = text.trim();
  const at = trimmed.indexOf("@");
  return at < 0 ? trimmed : trimmed.slice(0, at);
}

export function getAppVersion(): Promise<string> {
  return invoke<string>("app:version");
}

export function cx(...parts: ClassValue[]): string {
  return twMerge(clsx(parts));
}
