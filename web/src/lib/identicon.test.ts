import { describe, expect, it } from "vitest";
import { hash, identiconCells, identiconDataUrl, svgDataUrl } from "./identicon";

describe("identicon", () => {
  it.each([
    ["", 2166136261],
    ["a", 0xe40c292c],
    ["foobar", 0xbf9cf968],
  ])("hashes %j with 32-bit FNV-1a", (text, expected) => {
    expect(hash(text)).toBe(expected);
  });

  it("draws a pinned seed as a pinned, mirrored grid", () => {
    const cells = identiconCells("ada@example.com");
    expect(cells).toEqual(PINNED);
    for (const row of cells) expect(row).toEqual([...row].reverse());
  });

  it("tells seeds apart by letter case", () => {
    expect(identiconCells("A@x")).not.toEqual(identiconCells("a@x"));
  });

  it("escapes the drawing into a data address", () => {
    expect(svgDataUrl('<svg a="#1 & 50%">\n  <g/>\n</svg>')).toBe(
      "data:image/svg+xml,%3Csvg a='%231 %26 50%25'%3E %3Cg/%3E %3C/svg%3E",
    );
    const url = identiconDataUrl("ada@example.com");
    expect(url).toMatch(/^data:image\/svg\+xml,%3Csvg /);
    expect(url).not.toMatch(/[<>#"]|\s\s/);
  });
});

// Worked out by hand from the hash of "ada@example.com:0".
const PINNED = [
  [0, 2, 1, 2, 0],
  [2, 2, 2, 2, 2],
  [0, 2, 2, 2, 0],
  [1, 3, 2, 3, 1],
  [3, 1, 1, 1, 3],
];
