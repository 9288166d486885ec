import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Answer } from "./fake-bridge";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { SIGNED_IN } from "./main-window-fixture";

const SCREENSHOTS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../test-results/main-window");

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const HIT = { rawText: "", timestamp: 1741944000, durationSecs: 4, status: "complete", audioPath: null, error: null };
const HITS = {
  items: [
    { ...HIT, id: 4, finalText: "Stand up notes for Friday", wordCount: 5 },
    { ...HIT, id: 9, finalText: "Stand up moved to ten", wordCount: 5 },
  ],
  total: 2,
};

const NO_STATS = {
  month: "2025-03",
  wordsDictated: 0,
  wordsPrevMonth: 0,
  minutesRecorded: 0,
  dictationCount: 0,
  averageWpm: 0,
  fixesMade: 0,
  fillersRemoved: 0,
  currentStreakDays: 0,
  longestStreakDays: 0,
  heatmap: [],
  typingTimeSavedMinutes: 0,
  peakDay: null,
  peakDayWords: 0,
  longestDictationSecs: 0,
  yearHeatmap: [],
};

function openMain(options: { answers?: Record<string, Answer>; colorScheme?: "light" | "dark" } = {}) {
  return harness.open({
    label: "main",
    colorScheme: options.colorScheme,
    answers: {
      get_auth_status: { ok: SIGNED_IN },
      get_dictation_state: { ok: "idle" },
      get_dev_tools_state: { ok: { available: false, visible: false } },
      search_transcripts: { ok: HITS },
      get_transcript_history: { ok: { items: [], total: 0 } },
      get_transcript_count: { ok: 0 },
      get_stats_for_range: { ok: NO_STATS },
      ...options.answers,
    },
  });
}

const heading = (page: Page) => page.getByRole("heading", { level: 1 });
const palette = (page: Page) => page.getByRole("dialog", { name: "Search" });
const searches = async (view: OpenWindow) => (await view.calls()).filter((call) => call.name === "search_transcripts");

async function shownView(view: OpenWindow, title: string) {
  await expect.poll(() => heading(view.page).textContent()).toBe(title);
}

async function openPalette(view: OpenWindow) {
  await shownView(view, "Home");
  await view.page.keyboard.press("Control+k");
  await palette(view.page).waitFor();
}

// Sets the input's text one character at a time within one task, faster than any debounce.
async function typeAtOnce(page: Page, text: string) {
  await page.getByRole("textbox", { name: "Search transcripts and views" }).evaluate((input: HTMLInputElement, typed) => {
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    for (let end = 1; end <= typed.length; end++) {
      setValue.call(input, typed.slice(0, end));
      input.dispatchEvent(new Event("input", { bubbles: true }));
    }
  }, text);
}

describe("main window shell", () => {
  it("shows the sign-in gate until auth:updated reports an account", async () => {
    const view = await openMain({ answers: { get_auth_status: { ok: { kind: "signedOut" } } } });
    await view.page.getByRole("textbox", { name: "Email address" }).waitFor();
    expect(await view.page.getByRole("navigation", { name: "Main" }).count()).toBe(0);
    await view.answer("get_auth_status", { ok: SIGNED_IN });
    await view.emit("auth:updated", SIGNED_IN);
    await shownView(view, "Home");
    await view.page.getByRole("button", { name: "Open your stats" }).waitFor();
    await view.page.context().close();
  });

  it("follows the last tray:navigate and marks its rail button", async () => {
    const view = await openMain();
    await shownView(view, "Home");
    await view.emit("tray:navigate", "home");
    await view.emit("tray:navigate", "settings");
    await shownView(view, "Settings");
    const current = view.page.locator('nav [aria-current="page"]');
    expect(await current.textContent()).toBe("Settings");
    await view.page.context().close();
  });

  it("goes Home with the About dialog closed on panel:show", async () => {
    const view = await openMain();
    await view.page.getByRole("button", { name: "Settings" }).click();
    await view.page.getByRole("button", { name: "About TarnWick" }).click();
    const about = view.page.getByRole("dialog", { name: "About TarnWick" });
    await about.getByText("v1.4.0").waitFor();
    await view.emit("panel:show");
    await about.waitFor({ state: "detached" });
    await shownView(view, "Home");
    await view.page.context().close();
  });

  it("lists the help items and closes the menu before opening the feedback portal", async () => {
    const view = await openMain({ answers: { "opener:open_url": { ok: null } } });
    await view.page.getByRole("button", { name: "Help" }).click();
    const menu = view.page.getByRole("menu", { name: "Help" });
    expect(await menu.getByRole("menuitem").allTextContents()).toEqual(["What's new", "Report a bug", "Got an idea?", "Share to a friend"]);
    await menu.getByRole("menuitem", { name: "Report a bug" }).click();
    await menu.waitFor({ state: "detached" });
    await expect.poll(async () => (await view.calls()).filter((call) => call.name === "opener:open_url").map((call) => call.args)).toEqual([
      { url: "https://feedback.tarnwick.app" },
    ]);
    await view.page.context().close();
  });

  it("leaves Control-K to the sign-in fields while the gate shows, and opens no palette after sign-in", async () => {
    const view = await openMain({ answers: { get_auth_status: { ok: { kind: "signedOut" } } } });
    const email = view.page.getByRole("textbox", { name: "Email address" });
    await email.focus();
    // Listens after the shell's own listener, so it sees what the shell did with the key.
    await view.page.evaluate(() =>
      window.addEventListener("keydown", (event) => {
        if (event.key.toLowerCase() === "k") document.body.dataset.kPrevented = String(event.defaultPrevented);
      }),
    );
    await view.page.keyboard.press("Control+k");
    expect(await view.page.evaluate(() => document.body.dataset.kPrevented)).toBe("false");
    await view.emit("auth:updated", SIGNED_IN);
    await shownView(view, "Home");
    expect(await palette(view.page).count()).toBe(0);
    await view.page.context().close();
  });

  it("closes the palette when the account signs out", async () => {
    const view = await openMain();
    await openPalette(view);
    await view.emit("auth:updated", { kind: "signedOut" });
    await view.page.getByRole("textbox", { name: "Email address" }).waitFor();
    await view.emit("auth:updated", SIGNED_IN);
    await shownView(view, "Home");
    expect(await palette(view.page).count()).toBe(0);
    await view.page.context().close();
  });

  it("toggles the palette with Command-K and Control-K", async () => {
    const view = await openMain();
    await openPalette(view);
    await view.page.keyboard.press("Meta+K");
    await palette(view.page).waitFor({ state: "detached" });
    await view.page.context().close();
  });

  it("shows a failed search in the banner until dismissed", async () => {
    const view = await openMain({ answers: { search_transcripts: { err: "History database is locked" } } });
    await view.page.getByRole("button", { name: "Search transcripts" }).click();
    await typeAtOnce(view.page, "notes");
    const banner = view.page.getByRole("alert");
    await banner.getByText("Something went wrong").waitFor();
    expect(await banner.getByText("History database is locked").count()).toBe(1);
    await view.page.keyboard.press("Escape");
    await banner.getByRole("button", { name: "Dismiss error" }).click();
    await banner.waitFor({ state: "detached" });
    await view.page.context().close();
  });
});

describe("search palette", () => {
  it("lists Start dictation and the views for an empty query without searching", async () => {
    const view = await openMain();
    await openPalette(view);
    const options = palette(view.page).getByRole("option");
    await expect
      .poll(() => options.allTextContents())
      .toEqual(["Start dictation", "Home", "Transcripts", "Stats", "Words", "Settings"]);
    expect(await searches(view)).toEqual([]);
    await view.page.context().close();
  });

  it("searches once for the whole query after the typing pauses, and a hit opens Transcripts filtered", async () => {
    const view = await openMain();
    await openPalette(view);
    await typeAtOnce(view.page, " stand up ");
    await palette(view.page).getByRole("option", { name: /Stand up notes/ }).waitFor();
    expect((await searches(view)).map((call) => call.args)).toEqual([{ query: "stand up", limit: 6, offset: 0 }]);

    await view.page.keyboard.press("ArrowUp");
    await view.page.keyboard.press("Enter");
    await palette(view.page).waitFor({ state: "detached" });
    await shownView(view, "Transcripts");
    await view.page.getByText("Stand up moved to ten").waitFor();
    await view.page.context().close();
  });

  it("says when nothing matches; Enter does nothing there and Escape closes", async () => {
    const view = await openMain({ answers: { search_transcripts: { ok: { items: [], total: 0 } } } });
    await openPalette(view);
    await typeAtOnce(view.page, "zzz");
    await palette(view.page).getByText('Nothing matches "zzz".').waitFor();
    await expect.poll(async () => (await searches(view)).length).toBe(1);
    await view.page.keyboard.press("Enter");
    expect(await palette(view.page).count()).toBe(1);
    await view.page.keyboard.press("Escape");
    await palette(view.page).waitFor({ state: "detached" });
    await shownView(view, "Home");
    await view.page.context().close();
  });
});

describe("main window look", () => {
  it.each(["light", "dark"] as const)("draws the signed-in shell in the %s theme", async (colorScheme) => {
    const view = await openMain({ colorScheme });
    await view.page.getByRole("button", { name: "Open your stats" }).waitFor();
    await view.page.waitForFunction((dark) => document.documentElement.classList.contains("dark") === dark, colorScheme === "dark");
    await view.page.evaluate(() => document.fonts.ready);
    mkdirSync(SCREENSHOTS, { recursive: true });
    const picture = await view.page.screenshot();
    writeFileSync(path.join(SCREENSHOTS, `shell-${colorScheme}.png`), picture);
    const sheet = await view.page.locator("main").evaluate((element) => getComputedStyle(element).backgroundColor);
    expect(sheet).toBe(colorScheme === "dark" ? "rgb(24, 24, 24)" : "rgb(252, 252, 252)");
    await view.page.context().close();
  });
});
