import { useCallback, useEffect, useState } from "react";
import { type NotchPlacementPayload, errorMessage, getNotchPlacement } from "../../bridge";
import { changeSettings, loadSettings, type AppSettings } from "../../lib/settings";
import type { PreviewMode } from "./overlay-preview";

export interface PlacementAndSettings {
  placement: NotchPlacementPayload | null;
  settings: AppSettings;
}

// Both read together at mount, to draw the step; a failed read counts as no notch, and the
// settings fall back to their defaults inside loadSettings. A choice is never saved from this copy.
export function usePlacementAndSettings(): PlacementAndSettings | null {
  const [answer, setAnswer] = useState<PlacementAndSettings | null>(null);
  useEffect(() => {
    let mounted = true;
    void Promise.all([getNotchPlacement().catch(() => null), loadSettings()]).then(
      ([placement, settings]) => mounted && setAnswer({ placement, settings }),
    );
    return () => {
      mounted = false;
    };
  }, []);
  return answer;
}

export function hasNotch(placement: NotchPlacementPayload | null): boolean {
  return placement?.hasNotch ?? false;
}

export function overlayChoice(answer: PlacementAndSettings): PreviewMode {
  const saved = answer.settings.overlayPlacement;
  if (saved === "notch" || saved === "floating") return saved;
  return hasNotch(answer.placement) ? "notch" : "floating";
}

// A choice shows at once and is saved on top of the settings as they are now (changeSettings);
// the message of the last failure (settings that cannot be read, a refused save) is answered for
// the step to show, and a later success clears it.
export function useChoiceSaver(): [string | null, (change: Partial<AppSettings>) => void] {
  const [error, setError] = useState<string | null>(null);
  const save = useCallback((change: Partial<AppSettings>) => {
    changeSettings(change).then(
      () => setError(null),
      (failure: unknown) => setError(errorMessage(failure)),
    );
  }, []);
  return [error, save];
}
