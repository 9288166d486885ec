import { afterEach, describe, expect, it } from "vitest";
import { changeSettings, defaultSettings, loadSettings, saveSettings } from "./settings";
import { installFakeShell, installTableShell } from "../test-support/fake-shell";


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

describe("changeSettings", () => {
  const READ = { ...defaultSettings, vocabulary: ["Helm"], revision: "r1" };

  it("saves nothing when the settings cannot be read, and says why", async () => {
    const invoke = installTableShell({ get_settings: { reject: "Store unreadable" }, save_settings_cmd: null });
    await expect(changeSettings({ autoPaste: true })).rejects.toThrow("Store unreadable");
    expect(invoke.mock.calls.map(([name]) => name)).toEqual(["get_settings"]);
  });

  it("applies its one field again to a fresh read when the save is refused as stale", async () => {
    let reads = 0;
    const saves: unknown[] = [];
    installFakeShell({
      get_settings: () => (++reads === 1 ? READ : { ...READ, vocabulary: ["Helm", "Kubernetes"], soundOnStartStop: true, revision: "r2" }),
      save_settings_cmd: () => {
        saves.push(saves.length);
        if (saves.length === 1) throw "The settings changed since they were read";
        return null;
      },
    });
    const saved = await changeSettings({ autoPaste: true });
    expect(saved).toMatchObject({ autoPaste: true, soundOnStartStop: true, vocabulary: ["Helm", "Kubernetes"], revision: "r2" });
    expect(saves).toHaveLength(2);
  });
});

describe("saveSettings", () => {
  it("refuses an object that was never read from the native side", async () => {
    const invoke = installTableShell({ save_settings_cmd: null });
    await expect(saveSettings({ settings: structuredClone(defaultSettings) })).rejects.toThrow("were not read");
    expect(invoke).not.toHaveBeenCalled();
  });
});
