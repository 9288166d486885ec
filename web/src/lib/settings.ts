// The settings as the pages read and save them, and the defaults a page draws with until the
// native side answers.
import { commands, type PublicAppSettings } from "../bridge/commands";
import { invoke } from "../bridge/shell";
import { unwrap } from "../bridge/calls";

export type AppSettings = PublicAppSettings;
export type ThemePreference = AppSettings["themePreference"];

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
