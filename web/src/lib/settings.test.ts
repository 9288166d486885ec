import { afterEach, describe, expect, it } from "vitest";
import { defaultSettings, loadSettings } from "./settings";
import { installTableShell } from "../test-support/fake-shell";


afterEach(() => {
  delete window.__TARNWICK__;
  document.documentElement.className = "";
});

afterEach(() => {
  delete window.__TARNWICK__;
});

describe("loadSettings", () => {
  it("keeps the default of a key the answer lacks and takes lists whole", async () => {
    const { homeStatPicks: _, ...answer } = { ...defaultSettings, tone: "professional", vocabulary: ["Kotlin"] };
    installTableShell({ get_settings: answer });
    const settings = await loadSettings();
    expect(settings.homeStatPicks).toEqual(["words", "wpm", "saved", "currentStreak", "longestStreak"]);
    expect(settings.tone).toBe("professional");
    expect(settings.vocabulary).toEqual(["Kotlin"]);
  });

  it.each([
    ["the call fails", () => installTableShell({ get_settings: { reject: "Store unreadable" } })],
    ["there is no shell", () => {}],
  ])("gives a full copy of the defaults when %s", async (_, setUp) => {
    setUp();
    const settings = await loadSettings();
    expect(settings).toEqual(defaultSettings);
    expect(settings).not.toBe(defaultSettings);
    settings.homeStatPicks.push("wpm");
    expect(defaultSettings.homeStatPicks).toHaveLength(5);
  });
});
