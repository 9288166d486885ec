import { describe, expect, it } from "vitest";
import { emailLocalPart, formatNumber, toLocalDateKey } from "./format";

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
});
