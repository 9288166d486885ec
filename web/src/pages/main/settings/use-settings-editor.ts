import { useCallback, useEffect, useRef, useState } from "react";
import { EVENTS, useShellEvent, errorMessage } from "../../../bridge";
import { errorStore, withErrorBanner } from "../../../lib/error-store";
import { applyTheme } from "../../../hooks/use-dark-mode";
import { changeSettings, defaultSettings, readSettings, type AppSettings } from "../../../lib/settings";
import { applyShortcut } from "../../../hooks/apply-shortcut";

export interface SettingsEditor {
  settings: AppSettings;
  // False until the settings have been read: controls must not offer the defaults as choices.
  ready: boolean;
  change<K extends keyof AppSettings>(field: K, value: AppSettings[K]): void;
  // Registers `accelerator` as the dictation shortcut and then saves it, in turn with the other
  // saves. Answers the keys when another program holds them: nothing is saved and the stored
  // shortcut is registered again. None once the keys are taken, and when the change failed
  // otherwise (the banner says why).
  changeShortcut(accelerator: string): Promise<{ held: string } | null>;
}

// Edits show at once. Each saves its one field on top of the settings as they are now
// (changeSettings), not of what the page loaded: the vocabulary travels in the same object and is
// edited elsewhere (the Words page, the review panel, a words sync), and another window may have
// switched another setting. Saves run one after another. A failed save puts back the last object
// that was loaded or saved, with its theme, and nothing else. Until the settings have been read
// the controls are disabled, and a page whose read failed shows why and saves nothing.
export function useSettingsEditor(): SettingsEditor {
  const [settings, setSettings] = useState<AppSettings>(defaultSettings);
  const [ready, setReady] = useState(false);
  const shown = useRef<AppSettings>(defaultSettings);
  const lastSaved = useRef<AppSettings>(defaultSettings);
  const saveChain = useRef<Promise<void>>(Promise.resolve());
  const mounted = useRef(true);

  const show = (next: AppSettings) => {
    shown.current = next;
    setSettings(next);
  };

  useEffect(() => {
    mounted.current = true;
    void withErrorBanner(readSettings).then((loaded) => {
      if (!mounted.current || loaded === undefined) return;
      lastSaved.current = loaded;
      show(loaded);
      setReady(true);
    });
    return () => {
      mounted.current = false;
    };
  }, []);

  // The microphone is chosen through its own command; the native side reports the stored choice
  // back this way. Everything else changed elsewhere shows when the page mounts again.
  useShellEvent(EVENTS.settingsUpdated, () => {
    void withErrorBanner(readSettings).then((loaded) => {
      if (!mounted.current || loaded === undefined) return;
      lastSaved.current = { ...lastSaved.current, inputDevice: loaded.inputDevice };
      show({ ...shown.current, inputDevice: loaded.inputDevice });
    });
  });

  const change = useCallback(<K extends keyof AppSettings>(field: K, value: AppSettings[K]) => {
    show({ ...shown.current, [field]: value });
    const step = saveChain.current.then(async () => {
      lastSaved.current = await changeSettings({ [field]: value });
    });
    saveChain.current = step.then(
      () => {},
      (error: unknown) => {
        if (!mounted.current) return;
        const previous = lastSaved.current;
        show(previous);
        applyTheme(previous.themePreference);
        errorStore.getState().setError(errorMessage(error));
      },
    );
  }, []);

  // The shortcut shows once the desktop took it: keys it refuses are never shown as the setting.
  const changeShortcut = useCallback(async (accelerator: string) => {
    const step = saveChain.current.then(() =>
      applyShortcut(lastSaved.current.shortcut, accelerator, async (chosen) => {
        lastSaved.current = await changeSettings({ shortcut: chosen });
      }),
    );
    saveChain.current = step.then(
      () => {},
      () => {},
    );
    try {
      const outcome = await step;
      if ("held" in outcome) return outcome;
      if (mounted.current) show({ ...shown.current, shortcut: outcome.applied });
    } catch (error) {
      if (mounted.current) errorStore.getState().setError(errorMessage(error));
    }
    return null;
  }, []);

  return { settings, ready, change, changeShortcut };
}
