// The commands as plain functions that answer their data or raise the native message.
import { commands } from "./commands";
import type { CommandResult } from "./result";
import { invokeShell } from "./shell";
import { SHELL_OPERATIONS } from "./shell-tables";

type Commands = typeof commands;
type CommandName = keyof Commands;
type Answer<K extends CommandName> = Awaited<ReturnType<Commands[K]>>;
// Not distributive: each arm of an envelope would otherwise infer its own data type.
type Unwrapped<A> = [A] extends [CommandResult<infer T, string>] ? T : A;

const UNEXPECTED_ERROR = "An unexpected error occurred";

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
export const getShortcutRegistration = returning("getShortcutRegistration");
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

export function getAppVersion(): Promise<string> {
  return invokeShell<string>(SHELL_OPERATIONS.appVersion);
}

