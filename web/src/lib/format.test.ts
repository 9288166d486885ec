import { describe, expect, it } from "vitest";
import { countOf, emailLocalPart, formatNumber, toLocalDateKey } from "./format";

describe("formatters", () => {
  it.each([
    [1234, "1,234"],
    [1234.56, "1,234.6"],
    [2.25, "2.3"],
    [2.04, "2"],
    [-0.05, "-0.1"],
    [Infinity, "0"],
    [-Infinity, "0"],
    [NaN, "0"],
  ])("formatNumber(%s) is %s", (value, expected) => {
    expect(formatNumber(value)).toBe(expected);
  });

  it("toLocalDateKey uses the local calendar date", () => {
    expect(toLocalDateKey(new Date(2024, 0, 5, 23, 59))).toBe("2024-01-05");
    expect(toLocalDateKey(new Date(987, 11, 31))).toBe("0987-12-31");
  });

  it.each([
    ["  ada@example.com ", "ada"],
    ["no-at-sign ", "no-at-sign"],
    ["@host", ""],
    ["a@b@c", "a"],
  ])("emailLocalPart(%j) is %j", (text, expected) => {
    expect(emailLocalPart(text)).toBe(expected);
  });

  it.each<[number, string, string | undefined, string]>([
    [1, "day", undefined, "1 day"],
    [0, "day", undefined, "0 days"],
    [2, "word", undefined, "2 words"],
    [1204, "word", "1,204", "1,204 words"],
    [1, "word", "1", "1 word"],
  ])("countOf(%s, %j, %j) is %j", (count, noun, shown, expected) => {
    expect(countOf(count, noun, shown)).toBe(expected);
  });
});
