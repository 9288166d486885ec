// The lifetime statistics a user can pick for the Home strip, the Stats page and the share card,
// with their labels and how each value is written.
import type { DashboardStats } from "../../bridge";
import { countOf, formatNumber } from "../../lib/format";

export type StatKey = "words" | "wpm" | "saved" | "peakDay" | "longestDictation" | "currentStreak" | "longestStreak";

export interface StatKind {
  key: StatKey;
  label: string;
  value(stats: DashboardStats): string;
}

// The first day any statistics range reaches back to: "all time".
export const ALL_TIME_START = "2000-01-01";
export const MAX_STAT_PICKS = 5;

// Whole seconds; minutes are never folded into hours, so long dictations read "75m 0s".
export function formatDuration(seconds: number): string {
  if (!(seconds > 0)) return "0s";
  const whole = Math.round(seconds);
  const minutes = Math.floor(whole / 60);
  const rest = whole % 60;
  return minutes > 0 ? `${minutes}m ${rest}s` : `${rest}s`;
}

export function groupedNumber(value: number): string {
  return new Intl.NumberFormat().format(value);
}

// In this order in the picker's menu and in every strip, whatever order the picks were made in.
export const STAT_POOL: readonly StatKind[] = [
  { key: "words", label: "Lifetime words", value: (stats) => groupedNumber(stats.wordsDictated) },
  { key: "wpm", label: "Average WPM", value: (stats) => formatNumber(stats.averageWpm) },
  { key: "saved", label: "Time saved", value: (stats) => `${(stats.typingTimeSavedMinutes / 60).toFixed(1)}h` },
  { key: "peakDay", label: "Peak day", value: (stats) => groupedNumber(stats.peakDayWords) },
  { key: "longestDictation", label: "Longest dictation", value: (stats) => formatDuration(stats.longestDictationSecs) },
  { key: "currentStreak", label: "Current streak", value: (stats) => countOf(stats.currentStreakDays, "day") },
  { key: "longestStreak", label: "Longest streak", value: (stats) => countOf(stats.longestStreakDays, "day") },
];

export function pickedStats(picks: readonly string[]): StatKind[] {
  return STAT_POOL.filter((kind) => picks.includes(kind.key));
}

// Choosing a picked kind drops it; an unpicked one joins only while there is room.
export function togglePick(picks: readonly string[], key: StatKey): string[] {
  if (picks.includes(key)) return picks.filter((pick) => pick !== key);
  return picks.length < MAX_STAT_PICKS ? [...picks, key] : [...picks];
}
