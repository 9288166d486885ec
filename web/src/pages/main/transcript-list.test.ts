import { describe, expect, it } from "vitest";
import type { TranscriptRecord } from "../../bridge";
import { appendPage, matchesText, mergeRefreshed } from "./transcript-list";

const rows = (...ids: number[]) => ids.map((id) => ({ id }) as TranscriptRecord);
const ids = (items: readonly TranscriptRecord[]) => items.map((item) => item.id);
// Newest first: ids from `top` down to `bottom`.
const range = (top: number, bottom: number) => rows(...Array.from({ length: top - bottom + 1 }, (_, i) => top - i));

describe("mergeRefreshed", () => {
  it("keeps the loaded rows pushed past the refetched window by new ones", () => {
    const merged = mergeRefreshed(range(100, 61), range(101, 62), 1);
    expect(merged).toHaveLength(41);
    expect(ids(merged).at(-1)).toBe(61);
  });

  it("shows exactly the refetched window when nothing was added", () => {
    expect(ids(mergeRefreshed(range(100, 61), rows(100, 98), 0))).toEqual([100, 98]);
  });
});

describe("appendPage", () => {
  it("leaves out rows already loaded", () => {
    expect(ids(appendPage(rows(5, 4), rows(4, 3, 2)))).toEqual([5, 4, 3, 2]);
  });
});

it("counts matches for assistive technology", () => {
  expect(matchesText(1)).toBe("1 transcript matches");
  expect(matchesText(0)).toBe("0 transcripts match");
});
