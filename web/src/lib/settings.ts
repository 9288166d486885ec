// The settings as the pages read and save them, and the defaults a page draws with until the
// native side answers.
import { DEFAULT_SETTINGS, commands, unwrap, type PublicAppSettings } from "../bridge";

export type AppSettings = PublicAppSettings;
export type ThemePreference = AppSettings["themePreference"];

// The native side's own defaults, so that a page draws what a fresh installation holds.
export const defaultSettings: Readonly<AppSettings> = DEFAULT_SETTINGS;

// Never fails: a page must always be able to draw, so a missing answer means the defaults.
export async function loadSettings(): Promise<AppSettings> {
  const defaults = structuredClone(defaultSettings) as AppSettings;
  try {
    const answer: Partial<AppSettings> = await commands.getSettings();
    return { ...defaults, ...answer };
  } catch {
    return defaults;
  }
}

export async function saveSettings({ settings }: { settings: AppSettings }): Promise<void> {
  await unwrap(() => commands.saveSettingsCmd(settings));
}
