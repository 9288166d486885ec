import { useCallback, useEffect, useState } from "react";
import { useShellEvent } from "../../hooks/use-shell-event";
import { defaultSettings, loadSettings, saveSettings } from "../../lib/use-dark-mode";

// The chosen stat kinds, kept in the settings. A new choice shows at once; when it cannot be
// saved the stored choice is read back, so the screen never shows picks that were not kept.
export function useHomeStatPicks(): [string[], (picks: string[]) => void] {
  const [picks, setPicks] = useState<string[]>(() => [...defaultSettings.homeStatPicks]);
  const reread = useCallback(() => {
    void loadSettings().then((settings) => setPicks(settings.homeStatPicks));
  }, []);
  useEffect(reread, [reread]);
  useShellEvent("settings:updated", reread);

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
