import { useCallback, useEffect, useRef, useState } from "react";
import { EVENTS, useShellEvent, errorMessage } from "../../../bridge";
import { errorStore, withErrorBanner } from "../../../lib/error-store";
import { applyTheme } from "../../../hooks/use-dark-mode";
import { changeSettings, defaultSettings, readSettings, type AppSettings } from "../../../lib/settings";

export interface SettingsEditor {
  settings: AppSettings;
  // False until the settings have been read: controls must not offer the defaults as choices.
  ready: boolean;
  change<K extends keyof AppSettings>(field: K, value: AppSettings[K]): void;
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

  return { settings, ready, change };
}
