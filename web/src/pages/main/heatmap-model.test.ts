import { describe, expect, it } from "vitest";
import type { DayActivity } from "../../bridge";
import { cardCentre, filledCells, heatLevel, heatmapWeeks, maxWords, speakingPace, timeSavedSeconds, weekValues } from "./heatmap-model";
import { formatDuration } from "./stat-pool";

const day = (text: string, words = 0, seconds = 0): DayActivity => ({ day: text, words, seconds });

describe("heatmapWeeks", () => {
  it.each([
    // A Saturday is the last cell; a Wednesday leaves three future days below it.
    ["2025-03-15", "2025-03-15", 6],
    ["2025-03-12", "2025-03-15", 3],
  ])("ending on %s shows 364 days up to %s", (last, gridEnd, lastIndex) => {
    const weeks = heatmapWeeks([day("2024-01-01", 5), day(last, 9)]);
    expect(weeks).toHaveLength(52);
    expect(weeks.flatMap((week) => week.days)).toHaveLength(364);
    expect(weeks[0]!.days[0]!.day).toBe("2024-03-17");
    expect(weeks.at(-1)!.days.at(-1)!.day).toBe(gridEnd);
    expect(weeks.at(-1)!.days.findIndex((entry) => entry.words === 9)).toBe(lastIndex);
  });

  it("labels the weeks holding a month's first day", () => {
    const weeks = heatmapWeeks([day("2025-03-15")]);
    expect(weeks.at(-1)!.month).toBeNull();
    expect(weeks.at(-3)!.month).toBe("Mar");
    expect(weeks.filter((week) => week.month !== null)).toHaveLength(12);
  });

  it("draws nothing for no days", () => {
    expect(heatmapWeeks([])).toEqual([]);
  });
});

describe("week values", () => {
  const weeks = heatmapWeeks([day("2025-03-02", 1000), day("2025-03-04", 200), day("2025-03-10", 5000), day("2025-03-16", 10)]);
  it("fills weekly bars by the best week", () => {
    const weekly = weekValues(weeks, "weekly");
    const max = maxWords(weekly);
    expect(max).toBe(5000);
    expect(weekly.slice(-3).map((week) => filledCells(week.words[0]!, max))).toEqual([2, 7, 1]);
  });

  it("keeps the last cumulative week full", () => {
    const cumulative = weekValues(weeks, "cumulative");
    expect(filledCells(cumulative.at(-1)!.words[0]!, maxWords(cumulative))).toBe(7);
  });
});

it("colours a day by its share of the busiest one", () => {
  expect([0, 1, 25, 50, 75, 100].map((words) => heatLevel(words, 100))).toEqual([null, 0, 1, 2, 3, 3]);
});

it("works out a day's card numbers", () => {
  expect([formatDuration(150), speakingPace(300, 150), formatDuration(timeSavedSeconds(300))]).toEqual(["2m 30s", "120", "7m 30s"]);
  expect(speakingPace(300, 0)).toBe("0");
  expect(speakingPace(53, 24)).toBe("132.5");
});

it("keeps the card inside the grid", () => {
  expect(cardCentre(0, 52, 520, 196)).toBe(98);
  expect(cardCentre(51, 52, 520, 196)).toBe(422);
  expect(cardCentre(26, 52, 520, 196)).toBe(265);
  expect(cardCentre(3, 0, 520, 196)).toBe(260);
});
