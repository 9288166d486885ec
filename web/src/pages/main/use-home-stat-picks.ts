import { useCallback, useEffect, useState } from "react";
import { EVENTS, errorMessage, useShellEvent } from "../../bridge";
import { errorStore } from "../../lib/error-store";
import { changeSettings, defaultSettings, readSettings } from "../../lib/settings";

// The chosen stat kinds, kept in the settings. A new choice shows at once and is saved on top of
// the settings as they are now; when it cannot be saved (or the settings cannot be read) the
// error shows in the banner and the stored choice is read back, so the screen never shows picks
// that were not kept.
export function useHomeStatPicks(): [string[], (picks: string[]) => void] {
  const [picks, setPicks] = useState<string[]>(() => [...defaultSettings.homeStatPicks]);
  const reread = useCallback(() => {
    void readSettings().then(
      (settings) => setPicks(settings.homeStatPicks),
      () => {},
    );
  }, []);
  useEffect(reread, [reread]);
  useShellEvent(EVENTS.settingsUpdated, reread);

  const choose = useCallback(
    (next: string[]) => {
      setPicks(next);
      void changeSettings({ homeStatPicks: next }).catch((failure: unknown) => {
        errorStore.getState().setError(errorMessage(failure));
        reread();
      });
    },
    [reread],
  );
  return [picks, choose];
}
