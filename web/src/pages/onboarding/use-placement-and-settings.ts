import { useEffect, useState } from "react";
import { type NotchPlacementPayload, getNotchPlacement } from "../../bridge";
import { loadSettings, saveSettings, type AppSettings } from "../../lib/settings";
import type { PreviewMode } from "./overlay-preview";

export interface PlacementAndSettings {
  placement: NotchPlacementPayload | null;
  settings: AppSettings;
}

// Both read together at mount; a failed read counts as no notch, and the settings fall back to
// their defaults inside loadSettings.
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

// A choice shows at once; its save reads the settings afresh and may fail unseen.
export function saveChoice(change: Partial<AppSettings>): void {
  void loadSettings()
    .then((settings) => saveSettings({ settings: { ...settings, ...change } }))
    .catch(() => {});
}
