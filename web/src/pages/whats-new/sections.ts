import type { ReleaseNotesSection } from "../../bridge";

export const BUG_FIXES = "Bug Fixes";

const LABELS: Record<string, { label: string; accent: string }> = {
  "New Features": { label: "New", accent: "var(--vx-cat-new)" },
  Improvements: { label: "Improved", accent: "var(--vx-cat-improved)" },
  [BUG_FIXES]: { label: "Fixed", accent: "var(--vx-cat-fixed)" },
};

export function sectionLabel(title: string): { label: string; accent: string } {
  return LABELS[title] ?? { label: title, accent: "var(--vx-text-faint)" };
}

export interface SplitSections {
  others: ReleaseNotesSection[];
  fixes: ReleaseNotesSection[];
  fixCount: number;
}

// Bug fixes are read last and, next to anything else, only on request.
export function splitSections(sections: readonly ReleaseNotesSection[]): SplitSections {
  const filled = sections.filter((section) => section.items.length > 0);
  const fixes = filled.filter((section) => section.title === BUG_FIXES);
  return {
    others: filled.filter((section) => section.title !== BUG_FIXES),
    fixes,
    fixCount: fixes.reduce((count, section) => count + section.items.length, 0),
  };
}
