// What the search palette lists for a query, and how the arrow keys move through it.
import type { TranscriptRecord } from "../../bridge";
import { countOf } from "../../lib/format";
import type { MainView } from "./main-view-store";
import { VIEWS } from "./views";

export type PaletteAction =
  | { kind: "dictate" }
  | { kind: "view"; view: MainView }
  | { kind: "transcript" };

export interface PaletteItem {
  key: string;
  title: string;
  note?: string;
  action: PaletteAction;
  view?: MainView;
}

export interface PaletteGroup {
  title: "Go to" | "Transcripts";
  items: PaletteItem[];
}

export const SEARCH_DELAY_MS = 150;
export const SEARCH_LIMIT = 6;

const DICTATE_WORDS = ["dictate", "start dictation"];

// Groups without items are left out; transcript hits are listed as the search answered them.
export function paletteGroups(query: string, results: readonly TranscriptRecord[]): PaletteGroup[] {
  const needle = query.trim().toLowerCase();
  const goTo: PaletteItem[] = [];
  if (DICTATE_WORDS.some((words) => words.includes(needle))) {
    goTo.push({ key: "action:dictate", title: "Start dictation", action: { kind: "dictate" } });
  }
  for (const { name, title } of VIEWS) {
    if (title.toLowerCase().includes(needle)) {
      goTo.push({ key: `nav:${name}`, title, action: { kind: "view", view: name }, view: name });
    }
  }
  const hits: PaletteItem[] = results.map((record) => ({
    key: `transcript:${record.id}`,
    title: record.finalText,
    note: countOf(record.wordCount, "word"),
    action: { kind: "transcript" },
  }));
  const groups: PaletteGroup[] = [];
  if (goTo.length > 0) groups.push({ title: "Go to", items: goTo });
  if (hits.length > 0) groups.push({ title: "Transcripts", items: hits });
  return groups;
}

// The selection as shown: never past the end of the list.
export function highlightedIndex(selection: number, length: number): number {
  return Math.min(selection, Math.max(0, length - 1));
}

// Both directions wrap around the ends of the list. REQUIRES: length > 0.
export function movedSelection(highlighted: number, length: number, step: 1 | -1): number {
  return (highlighted + step + length) % length;
}
