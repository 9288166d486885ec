// The settings as the pages read and save them, and the defaults a page draws with until the
// native side answers.
import { DEFAULT_SETTINGS, commands, unwrap, type PublicAppSettings } from "../bridge";
import { applyFreshChange } from "./fresh-change";

export type AppSettings = PublicAppSettings;
export type ThemePreference = AppSettings["themePreference"];

// The native side's own defaults, so that a page draws what a fresh installation holds.
export const defaultSettings: Readonly<AppSettings> = DEFAULT_SETTINGS;

const NEVER_READ = "These settings were not read from TarnWick, so they were not saved";

// Never fails: a page must always be able to draw, so a missing answer means the defaults. Never
// the start of a save: the defaults would go over every setting and the vocabulary.
export async function loadSettings(): Promise<AppSettings> {
  return readSettings().catch(() => structuredClone(defaultSettings) as AppSettings);
}

// The settings as the native side holds them now, with their revision; fails when they cannot be
// read.
export async function readSettings(): Promise<AppSettings> {
  const answer: Partial<AppSettings> = await unwrap(() => commands.getSettings());
  return { ...(structuredClone(defaultSettings) as AppSettings), ...answer };
}

// Sends the whole object. One that carries no revision was not read from the native side (the
// defaults of a failed read): it is refused here rather than saved over the user's settings.
export async function saveSettings({ settings }: { settings: AppSettings }): Promise<void> {
  if (settings.revision === undefined || settings.revision === null) throw new Error(NEVER_READ);
  await unwrap(() => commands.saveSettingsCmd(settings));
}

// Every page's way to change settings: the fields of `change` set on the settings as they are now
// (see fresh-change). Answers the object saved; rejects with the message of a failed read or save,
// and a failed read saves nothing.
export async function changeSettings(change: Partial<AppSettings>): Promise<AppSettings> {
  return applyFreshChange({
    read: readSettings,
    save: async (next: AppSettings) => {
      await saveSettings({ settings: next });
      return next;
    },
    change: (current) => ({ ...current, ...change }),
  });
}
