import { describe, expect, it } from "vitest";
import { formatReleaseDate } from "./release-date";
import { sectionLabel, splitSections } from "./sections";

const section = (title: string, count: number) => ({
  title,
  items: Array.from({ length: count }, (_, index) => ({ icon: null, title: `${title} ${index}`, description: "" })),
});

describe("release notes presentation", () => {
  it.each([
    ["2026-08-25", "August 25, 2026"],
    ["2026-01-05", "January 5, 2026"],
    ["", null],
    ["2026-08", null],
    ["2026-00-10", null],
    ["2026-aa-10", null],
  ])("dates %j as %j", (date, shown) => {
    expect(formatReleaseDate(date)).toBe(shown);
  });

  it("labels known sections and keeps other titles", () => {
    expect(sectionLabel("Improvements").label).toBe("Improved");
    expect(sectionLabel("Performance")).toEqual({ label: "Performance", accent: "var(--vx-text-faint)" });
  });

  it("drops empty sections and counts the bug fixes apart", () => {
    const split = splitSections([section("Bug Fixes", 2), section("New Features", 1), section("Improvements", 0), section("Bug Fixes", 1)]);
    expect(split.others.map((s) => s.title)).toEqual(["New Features"]);
    expect(split.fixes).toHaveLength(2);
    expect(split.fixCount).toBe(3);
  });
});
