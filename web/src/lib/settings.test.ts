import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../bridge/shell";
import { defaultSettings, loadSettings } from "./settings";

// A shell whose commands answer from a table: a value resolves, { reject } rejects with that value.
function installShell(answers: Record<string, unknown>) {
  const invoke = vi.fn(async (name: string) => {
    const answer = answers[name];
    if (answer && typeof answer === "object" && "reject" in answer) throw answer.reject;
    return answer;
  });
  const shell: ShellBridge = { label: "main", invoke, listen: async () => () => {}, emit: async () => {} };
  window.__TARNWICK__ = shell;
  return invoke;
}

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
    installShell({ get_settings: answer });
    const settings = await loadSettings();
    expect(settings.homeStatPicks).toEqual(["words", "wpm", "saved", "currentStreak", "longestStreak"]);
    expect(settings.tone).toBe("professional");
    expect(settings.vocabulary).toEqual(["Kotlin"]);
  });

  it.each([
    ["the call fails", () => installShell({ get_settings: { reject: "Store unreadable" } })],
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
