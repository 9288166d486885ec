import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { DashboardStats, DayActivity } from "../src/bridge";
import type { Answer } from "./fake-bridge";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { SIGNED_IN } from "./main-window-fixture";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});


function stats(yearHeatmap: DayActivity[]): DashboardStats {
  return {
    month: "2025-03",
    wordsDictated: 12345,
    wordsPrevMonth: 0,
    minutesRecorded: 95,
    dictationCount: 40,
    averageWpm: 131,
    fixesMade: 0,
    fillersRemoved: 0,
    currentStreakDays: 3,
    longestStreakDays: 9,
    heatmap: [],
    typingTimeSavedMinutes: 90,
    peakDay: null,
    peakDayWords: 800,
    longestDictationSecs: 119.6,
    yearHeatmap,
  };
}

function openStats(answers: Record<string, Answer>, timezoneId?: string) {
  return harness.open({
    label: "main",
    timezoneId,
    answers: {
      get_auth_status: { ok: SIGNED_IN },
      get_dictation_state: { ok: "idle" },
      get_dev_tools_state: { ok: { available: false, visible: false } },
      get_transcript_history: { ok: { items: [], total: 0 } },
      ...answers,
    },
  }).then(async (view) => {
    await view.page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Stats", exact: true }).click();
    await view.page.locator("[data-heat-grid]").waitFor();
    return view;
  });
}

const callsTo = async (view: OpenWindow, name: string) => (await view.calls()).filter((call) => call.name === name).map((call) => call.args);
const columnDays = (page: Page, column: number) =>
  page.locator(`[data-heat-column="${column}"] [data-heat-cell]`).evaluateAll((cells) => cells.map((cell) => cell.getAttribute("data-heat-cell")));

describe("activity heatmap", () => {
  // The pinned clock is 09:30 UTC on Friday 14 March 2025: still Thursday the 13th in Honolulu.
  it.each([
    ["Europe/Berlin", "2025-03-14", 5],
    ["Pacific/Honolulu", "2025-03-13", 4],
  ])("in %s ends its last column on the week of %s", async (timezoneId, today, weekday) => {
    const view = await openStats({ get_stats_for_range: { ok: stats([{ day: "2024-12-01", words: 20, seconds: 9 }, { day: today, words: 300, seconds: 150 }]) } }, timezoneId);
    // Home asked too, before the Stats view opened.
    for (const call of await callsTo(view, "get_stats_for_range")) expect(call).toEqual({ start: "2000-01-01", end: today });
    expect(await view.page.locator("[data-heat-cell]").count()).toBe(364);
    const lastColumn = await columnDays(view.page, 51);
    expect(lastColumn.indexOf(today)).toBe(weekday);
    expect(lastColumn).toHaveLength(7);

    await view.page.locator(`[data-heat-cell="${today}"]`).hover();
    const card = view.page.locator("[data-heat-card]");
    await expect.poll(() => card.innerText()).toMatch(/^300 words\n/);
    const text = await card.innerText();
    for (const part of ["Daily", "Dictation time\n2m 30s", "Speaking pace\n120 wpm", "Time saved\n7m 30s"]) expect(text).toContain(part);
    await view.page.context().close();
  });

  it("fills weekly bars by the best week", async () => {
    const view = await openStats({
      get_stats_for_range: {
        ok: stats([
          { day: "2025-03-03", words: 1200, seconds: 600 },
          { day: "2025-03-10", words: 5000, seconds: 2000 },
          { day: "2025-03-14", words: 0, seconds: 0 },
        ]),
      },
    });
    await view.page.getByRole("radio", { name: "Weekly" }).click();
    const filled = (column: number) => view.page.locator(`[data-heat-column="${column}"] [data-filled]`).count();
    await expect.poll(() => filled(51)).toBe(7);
    expect(await filled(50)).toBe(2);
    expect(await filled(49)).toBe(0);
    await view.page.context().close();
  });
});

function pngSize(base64: string): { width: number; height: number } {
  const bytes = Buffer.from(base64, "base64");
  expect(bytes.subarray(12, 16).toString("latin1")).toBe("IHDR");
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

describe("share dialog", () => {
  const shareStats = stats([{ day: "2025-03-14", words: 300, seconds: 150 }]);

  it("saves each format as a PNG of its exact size", async () => {
    const view = await openStats({ get_stats_for_range: { ok: shareStats }, save_share_image: { ok: "/home/ada/Downloads/card.png" } });
    await view.page.getByRole("button", { name: "Share your activity" }).click();
    const dialog = view.page.getByRole("dialog", { name: "Share your activity" });
    const sizes = { Wide: [1200, 640], "1:1": [1080, 1080], "9:16": [1080, 1920] } as const;
    const names = { Wide: "wide", "1:1": "post", "9:16": "story" } as const;
    let saves = 0;
    for (const [label, [width, height]] of Object.entries(sizes) as [keyof typeof sizes, readonly [number, number]][]) {
      await dialog.getByRole("radio", { name: label }).click();
      await dialog.getByRole("button", { name: "Save as image" }).click();
      saves++;
      await expect.poll(async () => (await callsTo(view, "save_share_image")).length).toBe(saves);
      const call = (await callsTo(view, "save_share_image")).at(-1)!;
      expect(call.fileName).toBe(`tarnwick-activity-${names[label]}.png`);
      expect(pngSize(call.pngBase64 as string)).toEqual({ width, height });
      await dialog.getByRole("button", { name: "Save as image" }).and(view.page.locator(":enabled")).waitFor();
    }
    await view.page.context().close();
  }, 120_000);

  it("copies the chosen format to the clipboard as a PNG", async () => {
    const view = await openStats({ get_stats_for_range: { ok: shareStats }, "clipboard:write_image": { ok: null } });
    await view.page.getByRole("button", { name: "Share your activity" }).click();
    const dialog = view.page.getByRole("dialog", { name: "Share your activity" });
    await dialog.getByRole("radio", { name: "1:1" }).click();
    await dialog.getByRole("button", { name: "Copy to clipboard" }).click();
    await expect.poll(async () => (await callsTo(view, "clipboard:write_image")).length).toBe(1);
    const call = (await callsTo(view, "clipboard:write_image"))[0]!;
    expect(Object.keys(call)).toEqual(["pngBase64"]);
    expect(pngSize(call.pngBase64 as string)).toEqual({ width: 1080, height: 1080 });
    await view.page.context().close();
  }, 60_000);

  it("ignores a second Save while the first one runs", async () => {
    const view = await openStats({ get_stats_for_range: { ok: shareStats }, save_share_image: { ok: "/home/ada/Downloads/card.png" } });
    await view.page.getByRole("button", { name: "Share your activity" }).click();
    const save = view.page.getByRole("dialog", { name: "Share your activity" }).getByRole("button", { name: "Save as image" });
    // Both presses land before the page has drawn the first one's busy state.
    await save.evaluate((button: HTMLButtonElement) => {
      button.click();
      button.click();
    });
    await expect.poll(async () => (await callsTo(view, "save_share_image")).length).toBe(1);
    await save.and(view.page.locator(":enabled")).waitFor();
    expect(await callsTo(view, "save_share_image")).toHaveLength(1);
    await view.page.context().close();
  }, 60_000);

  it("opens the share sites with the encoded text, site and title", async () => {
    const view = await openStats({ get_stats_for_range: { ok: shareStats }, "opener:open_url": { ok: null } });
    await view.page.getByRole("button", { name: "Share your activity" }).click();
    const dialog = view.page.getByRole("dialog", { name: "Share your activity" });
    for (const site of ["X", "LinkedIn", "Reddit"]) await dialog.getByRole("button", { name: `Share on ${site}` }).click();
    const text = encodeURIComponent("I've dictated 12,345 words with TarnWick 💬");
    const site = encodeURIComponent("https://tarnwick.app");
    await expect.poll(() => callsTo(view, "opener:open_url")).toEqual([
      { url: `https://x.com/intent/tweet?text=${text}&url=${site}` },
      { url: `https://www.linkedin.com/sharing/share-offsite/?url=${site}` },
      { url: `https://www.reddit.com/submit?url=${site}&title=${text}` },
    ]);
    await view.page.keyboard.press("Escape");
    expect(await dialog.count()).toBe(1);
    await dialog.getByRole("button", { name: "Close" }).click();
    await dialog.waitFor({ state: "detached" });
    await view.page.context().close();
  });
});
