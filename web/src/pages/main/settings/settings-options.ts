import type { Option } from "../../../lib/ui-settings";
import { DEMO_LANGUAGES } from "../../../lib/ui-settings";
import type { AppSettings } from "../../../lib/settings";
import { countOf } from "../../../lib/format";

export type AfterDictation = "immediate" | "review";

export const AFTER_DICTATION_OPTIONS: Option<AfterDictation>[] = [
  { value: "immediate", label: "Paste immediately" },
  { value: "review", label: "Review first" },
];

export const DEFAULT_LANGUAGE_OPTIONS: Option<string>[] = [{ value: "auto", label: "Auto detect" }, ...DEMO_LANGUAGES];

// "auto" follows the display: the overlay sits in the notch only where there is one.
export function shownPlacement(stored: AppSettings["overlayPlacement"], hasNotch: boolean): "notch" | "floating" {
  if (stored === "auto") return hasNotch ? "notch" : "floating";
  return stored;
}

export function retentionLabel(days: number | null): string {
  if (days === null) return "Keep everything";
  return countOf(days, "day");
}
