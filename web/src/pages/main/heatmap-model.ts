// The 52-week activity grid: which days it shows, how its weeks read in each mode, and the
// numbers of its hover card. Day texts are calendar days; their weekday is taken at noon UTC so
// it is the same in every time zone.
import type { DayActivity } from "../../bridge";

export type HeatmapMode = "daily" | "weekly" | "cumulative";

export const HEATMAP_MODES: readonly { value: HeatmapMode; label: string }[] = [
  { value: "daily", label: "Daily" },
  { value: "weekly", label: "Weekly" },
  { value: "cumulative", label: "Cumulative" },
];

export const HEATMAP_WEEKS = 52;
export const HEAT_RAMP = ["#ece4f8", "#cfb8ec", "#a97fdf", "#7c49d7"] as const;
export const HEAT_BAR = "#7c49d7";
const TYPING_WORDS_PER_MINUTE = 40;
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const DAY_MS = 86_400_000;

export interface HeatmapWeek {
  days: DayActivity[];
  month: string | null;
}

// Per week, the value each of its days carries in a mode.
export interface WeekValues {
  words: number[];
  seconds: number[];
}

function noonUtc(day: string): Date {
  const [year, month, date] = day.split("-").map(Number);
  return new Date(Date.UTC(year!, month! - 1, date!, 12));
}

function dayText(time: Date): string {
  return time.toISOString().slice(0, 10);
}

// The 52 weeks, Sunday to Saturday, that end with the week of the last day given; days after it
// and days without activity are zero.
export function heatmapWeeks(days: readonly DayActivity[]): HeatmapWeek[] {
  const last = days.at(-1);
  if (!last) return [];
  const byDay = new Map(days.map((entry) => [entry.day, entry]));
  const lastDate = noonUtc(last.day);
  const end = lastDate.getTime() + (6 - lastDate.getUTCDay()) * DAY_MS;
  const start = end - (HEATMAP_WEEKS * 7 - 1) * DAY_MS;
  const weeks: HeatmapWeek[] = [];
  for (let week = 0; week < HEATMAP_WEEKS; week++) {
    const weekDays = Array.from({ length: 7 }, (_, weekday) => {
      const day = dayText(new Date(start + (week * 7 + weekday) * DAY_MS));
      return byDay.get(day) ?? { day, words: 0, seconds: 0 };
    });
    const first = weekDays.find((entry) => entry.day.endsWith("-01"));
    weeks.push({ days: weekDays, month: first ? MONTHS[Number(first.day.slice(5, 7)) - 1]! : null });
  }
  return weeks;
}

function sum(values: readonly number[]): number {
  return values.reduce((total, value) => total + value, 0);
}

export function weekValues(weeks: readonly HeatmapWeek[], mode: HeatmapMode): WeekValues[] {
  let runningWords = 0;
  let runningSeconds = 0;
  return weeks.map(({ days }) => {
    const words = days.map((entry) => entry.words);
    const seconds = days.map((entry) => entry.seconds);
    if (mode === "daily") return { words, seconds };
    let weekWords = sum(words);
    let weekSeconds = sum(seconds);
    if (mode === "cumulative") {
      runningWords += weekWords;
      runningSeconds += weekSeconds;
      weekWords = runningWords;
      weekSeconds = runningSeconds;
    }
    return { words: words.map(() => weekWords), seconds: seconds.map(() => weekSeconds) };
  });
}

export function maxWords(values: readonly WeekValues[]): number {
  return Math.max(1, ...values.flatMap((week) => week.words));
}

// The ramp step of a day by its share of the busiest day, or null for a day without words.
export function heatLevel(words: number, max: number): 0 | 1 | 2 | 3 | null {
  if (words <= 0) return null;
  const ratio = words / max;
  if (ratio >= 0.75) return 3;
  if (ratio >= 0.5) return 2;
  if (ratio >= 0.25) return 1;
  return 0;
}

// Cells of a week's bar: any activity shows at least one, halves round up.
export function filledCells(value: number, max: number): number {
  if (value <= 0) return 0;
  return Math.min(7, Math.max(1, Math.floor((value / max) * 7 + 0.5)));
}

export function speakingPace(words: number, seconds: number): string {
  if (seconds <= 0) return "0";
  return String(Math.round((words / (seconds / 60)) * 10) / 10);
}

export function timeSavedSeconds(words: number): number {
  return (words / TYPING_WORDS_PER_MINUTE) * 60;
}

export function shortDate(day: string, locale?: string): string {
  return new Intl.DateTimeFormat(locale, { month: "short", day: "numeric", timeZone: "UTC" }).format(noonUtc(day));
}

export function longDate(day: string, locale?: string): string {
  return new Intl.DateTimeFormat(locale, { month: "short", day: "numeric", year: "numeric", timeZone: "UTC" }).format(noonUtc(day));
}

// Where the card's centre goes over the grid: above its column, but never past either edge.
export function cardCentre(column: number, weeks: number, gridWidth: number, cardWidth: number): number {
  if (weeks <= 0 || gridWidth <= 0) return gridWidth / 2;
  const centre = ((column + 0.5) / weeks) * gridWidth;
  const half = cardWidth / 2;
  return Math.min(Math.max(centre, half), Math.max(half, gridWidth - half));
}
