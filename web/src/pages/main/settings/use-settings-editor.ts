import { useCallback, useEffect, useRef, useState } from "react";
import { EVENTS, useShellEvent, errorMessage } from "../../../bridge";
import { errorStore, withErrorBanner } from "../../../lib/error-store";
import { applyTheme } from "../../../hooks/use-dark-mode";
import { defaultSettings, loadSettings, saveSettings, type AppSettings } from "../../../lib/settings";

export interface SettingsEditor {
  settings: AppSettings;
  change<K extends keyof AppSettings>(field: K, value: AppSettings[K]): void;
}

// Edits apply optimistically: the new object shows at once and is saved whole; a failed save puts
// back the last object that was loaded or saved, with its theme, and nothing else.
export function useSettingsEditor(): SettingsEditor {
  const [settings, setSettings] = useState<AppSettings>(defaultSettings);
  const shown = useRef<AppSettings>(defaultSettings);
  const lastSaved = useRef<AppSettings>(defaultSettings);
  const mounted = useRef(true);

  const show = (next: AppSettings) => {
    shown.current = next;
    setSettings(next);
  };

  useEffect(() => {
    mounted.current = true;
    void withErrorBanner(loadSettings).then((loaded) => {
      if (!mounted.current || loaded === undefined) return;
      lastSaved.current = loaded;
      show(loaded);
    });
    return () => {
      mounted.current = false;
    };
  }, []);

  // The microphone is chosen through its own command; the native side reports the stored choice
  // back this way. Everything else changed elsewhere waits until the page mounts again.
  useShellEvent(EVENTS.settingsUpdated, () => {
    void withErrorBanner(loadSettings).then((loaded) => {
      if (!mounted.current || loaded === undefined) return;
      lastSaved.current = { ...lastSaved.current, inputDevice: loaded.inputDevice };
      show({ ...shown.current, inputDevice: loaded.inputDevice });
    });
  });

  const change = useCallback(<K extends keyof AppSettings>(field: K, value: AppSettings[K]) => {
    const next = { ...shown.current, [field]: value };
    show(next);
    saveSettings({ settings: next }).then(
      () => {
        lastSaved.current = next;
      },
      (error: unknown) => {
        if (!mounted.current) return;
        const previous = lastSaved.current;
        show(previous);
        applyTheme(previous.themePreference);
        errorStore.getState().setError(errorMessage(error));
      },
    );
  }, []);

  return { settings, change };
}
