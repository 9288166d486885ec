import { describe, expect, it } from "vitest";
import type { TranscriptRecord } from "../../bridge";
import { highlightedIndex, movedSelection, paletteGroups } from "./palette-items";

const titles = (query: string, results: TranscriptRecord[] = []) =>
  paletteGroups(query, results).map((group) => [group.title, group.items.map((item) => item.title)]);

const hit = (id: number, finalText: string, wordCount: number) =>
  ({ id, finalText, wordCount }) as TranscriptRecord;

describe("palette items", () => {
  it.each([
    ["", ["Start dictation", "Home", "Transcripts", "Stats", "Words", "Settings"]],
    ["  ", ["Start dictation", "Home", "Transcripts", "Stats", "Words", "Settings"]],
    ["set", ["Settings"]],
    ["tat", ["Start dictation", "Stats"]],
    ["sta", ["Start dictation", "Stats"]],
    [" DICT ", ["Start dictation"]],
    ["TRANS", ["Transcripts"]],
  ])("%j goes to %j", (query, goTo) => {
    expect(titles(query)).toEqual([["Go to", goTo]]);
  });

  it("lists transcript hits after the views, with their word counts, and leaves out empty groups", () => {
    const results = [hit(4, "standup notes", 2), hit(9, "stand by", 12)];
    expect(titles("stand", results)).toEqual([["Transcripts", ["standup notes", "stand by"]]]);
    expect(paletteGroups("stand", results)[0]!.items.map(({ key, note }) => [key, note])).toEqual([
      ["transcript:4", "2 words"],
      ["transcript:9", "12 words"],
    ]);
    expect(titles("zzz")).toEqual([]);
  });
});

describe("palette selection", () => {
  it.each([
    [0, 2, 1, 1],
    [1, 2, 1, 0],
    [0, 2, -1, 1],
    [1, 2, -1, 0],
    [0, 1, 1, 0],
  ] as const)("from %j of %j moving %j lands on %j", (from, length, step, to) => {
    expect(movedSelection(from, length, step)).toBe(to);
  });

  it.each([
    [3, 6, 3],
    [5, 2, 1],
    [4, 0, 0],
  ])("selection %j in a list of %j is shown at %j", (selection, length, shown) => {
    expect(highlightedIndex(selection, length)).toBe(shown);
  });
});
