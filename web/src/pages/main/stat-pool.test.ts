import { describe, expect, it } from "vitest";
import type { DashboardStats } from "../../bridge";
import { formatDuration, pickedStats, STAT_POOL, togglePick } from "./stat-pool";

describe("formatDuration", () => {
  it.each([
    [119.6, "2m 0s"],
    [59.6, "1m 0s"],
    [125, "2m 5s"],
    [42.4, "42s"],
    [0, "0s"],
    [-3, "0s"],
    [0.4, "0s"],
    // An hour and a day stay in minutes.
    [3600, "60m 0s"],
    [3725, "62m 5s"],
    [86_400, "1440m 0s"],
    [90_061, "1501m 1s"],
  ])("%s seconds read %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});

const STATS = {
  wordsDictated: 12345,
  averageWpm: 132.46,
  typingTimeSavedMinutes: 90,
  peakDayWords: 4000,
  longestDictationSecs: 119.6,
  currentStreakDays: 1,
  longestStreakDays: 12,
} as DashboardStats;

describe("STAT_POOL", () => {
  it("writes each kind's value", () => {
    expect(STAT_POOL.map((kind) => [kind.label, kind.value(STATS)])).toEqual([
      ["Lifetime words", "12,345"],
      ["Average WPM", "132.5"],
      ["Time saved", "1.5h"],
      ["Peak day", "4,000"],
      ["Longest dictation", "2m 0s"],
      ["Current streak", "1 day"],
      ["Longest streak", "12 days"],
    ]);
    expect(STAT_POOL[2]!.value({ ...STATS, typingTimeSavedMinutes: 0 })).toBe("0.0h");
  });

  it("shows picks in the pool's order", () => {
    expect(pickedStats(["longestStreak", "words"]).map((kind) => kind.key)).toEqual(["words", "longestStreak"]);
  });

  it("adds a pick only while fewer than five are picked, and removes the last one", () => {
    const five = ["words", "wpm", "saved", "currentStreak", "longestStreak"];
    expect(togglePick(five, "peakDay")).toEqual(five);
    expect(togglePick(five.slice(0, 4), "peakDay")).toEqual([...five.slice(0, 4), "peakDay"]);
    expect(togglePick(["wpm"], "wpm")).toEqual([]);
  });
});
