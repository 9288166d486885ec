import { useCallback, useEffect, useState } from "react";
import { EVENTS, useShellEvent } from "../../bridge";
import { defaultSettings, loadSettings, saveSettings } from "../../lib/settings";

// The chosen stat kinds, kept in the settings. A new choice shows at once; when it cannot be
// saved the stored choice is read back, so the screen never shows picks that were not kept.
export function useHomeStatPicks(): [string[], (picks: string[]) => void] {
  const [picks, setPicks] = useState<string[]>(() => [...defaultSettings.homeStatPicks]);
  const reread = useCallback(() => {
    void loadSettings().then((settings) => setPicks(settings.homeStatPicks));
  }, []);
  useEffect(reread, [reread]);
  useShellEvent(EVENTS.settingsUpdated, reread);

  const choose = useCallback(
    (next: string[]) => {
      setPicks(next);
      void loadSettings()
        .then((settings) => saveSettings({ settings: { ...settings, homeStatPicks: next } }))
        .catch(reread);
    },
    [reread],
  );
  return [picks, choose];
}
