import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { DashboardStats, TranscriptRecord } from "../src/bridge";
import type { Answer } from "./fake-bridge";
import { BEFORE_THE_TERMS, changeWhileTermsJoin } from "./fresh-change-fixture";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { SIGNED_IN } from "./main-window-fixture";
import { pauseClockWhereItStands } from "./pinned-clock";
import { MAC_USER_AGENT } from "../src/test-support/user-agents";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

// An hour before the pinned clock.
const AN_HOUR_AGO = Date.parse("2025-03-14T08:30:00Z") / 1000;

// The recording session of the row `id`, which the page names with the id in its actions.
const sessionOf = (id: number) => `5e551011-0000-4000-8000-${String(id).padStart(12, "0")}`;

function record(id: number, finalText = `Dictation ${id}`): TranscriptRecord {
  return {
    id,
    rawText: finalText,
    finalText,
    timestamp: AN_HOUR_AGO,
    durationSecs: 12,
    language: "en",
    wordCount: finalText.split(" ").length,
    audioPath: `/audio/${id}.wav`,
    audioSaved: true,
    status: "complete",
    error: null,
    sessionId: sessionOf(id),
  };
}

// Newest first, ids from `top` down to `bottom`.
function page(top: number, bottom: number, total: number) {
  return { items: Array.from({ length: top - bottom + 1 }, (_, i) => record(top - i)), total };
}

const STATS = {
  month: "2025-03",
  wordsDictated: 12345,
  averageWpm: 131,
  typingTimeSavedMinutes: 90,
  currentStreakDays: 1,
  longestStreakDays: 9,
  peakDayWords: 800,
  longestDictationSecs: 119.6,
  yearHeatmap: [],
} as unknown as DashboardStats;

function openMain(answers: Record<string, Answer> = {}, settings = {}, userAgent?: string) {
  return harness.open({
    label: "main",
    settings,
    userAgent,
    answers: {
      get_auth_status: { ok: SIGNED_IN },
      get_dictation_state: { ok: "idle" },
      get_dev_tools_state: { ok: { available: false, visible: false } },
      list_input_devices: { ok: [] },
      get_transcript_history: { ok: page(3, 1, 3) },
      get_transcript_count: { ok: 3 },
      get_stats_for_range: { ok: STATS },
      ...answers,
    },
  });
}

const rows = (page: Page) => page.locator("[data-transcript-row]");
const callsTo = async (view: OpenWindow, name: string) => (await view.calls()).filter((call) => call.name === name).map((call) => call.args);

async function openTranscripts(view: OpenWindow) {
  await view.page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Transcripts", exact: true }).click();
  await view.page.getByRole("heading", { level: 1, name: "Transcripts" }).waitFor();
}

// Answers of `name` wait until the test releases them, one by one, in any order.
async function holdAnswers(page: Page, name: string) {
  await page.evaluate((held) => {
    const bridge = window.__TARNWICK__!;
    const plain = bridge.invoke.bind(bridge);
    const waiting: Array<(answer: unknown) => void> = [];
    Object.assign(window, { __held: waiting });
    bridge.invoke = (command, args) => {
      if (command !== held) return plain(command, args);
      void plain(command, args).catch(() => {});
      return new Promise((resolve) => waiting.push(resolve));
    };
  }, name);
}

async function release(page: Page, index: number, answer: unknown) {
  await page.evaluate(([at, value]) => (window as unknown as { __held: Array<(a: unknown) => void> }).__held[at]!(value), [index, answer] as const);
}

// Lets every answer already given reach the screen: React renders in tasks queued before this one.
async function settle(page: Page) {
  for (let round = 0; round < 3; round++) {
    await page.evaluate(
      () =>
        new Promise<void>((resolve) => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => resolve();
          channel.port2.postMessage(null);
        }),
    );
  }
}

describe("Home", () => {
  it("shows the recent rows and the picked stats in the pool's order, and reloads on panel:refresh", async () => {
    const view = await openMain({}, { homeStatPicks: ["longestDictation", "words"] });
    await expect.poll(() => rows(view.page).count()).toBe(3);
    await view.page.getByRole("heading", { name: "Recent transcripts" }).waitFor();
    const strip = view.page.locator("[data-stat-strip]");
    await expect.poll(() => strip.innerText()).toBe("12,345\nLifetime words\n2m 0s\nLongest dictation");

    await view.answer("get_transcript_history", { ok: page(4, 2, 4) });
    await view.emit("panel:refresh");
    await view.page.getByText("Dictation 4").waitFor();
    expect(await callsTo(view, "get_transcript_history")).toEqual([
      { limit: 3, offset: 0 },
      { limit: 3, offset: 0 },
    ]);
    expect((await callsTo(view, "get_stats_for_range")).at(-1)).toEqual({ start: "2000-01-01", end: "2025-03-14" });
    await view.page.context().close();
  });

  it("offers no sixth stat, and a pick that cannot be saved is read back", async () => {
    const view = await openMain({ save_settings_cmd: { err: "settings are read-only" } });
    await view.page.getByRole("button", { name: "Customize stats" }).click();
    const menu = view.page.getByRole("menu", { name: "Customize stats" });
    const disabled = () => menu.getByRole("menuitemcheckbox", { disabled: true }).allInnerTexts();
    expect(await disabled()).toEqual(["Peak day", "Longest dictation"]);

    const strip = view.page.locator("[data-stat-strip] > div");
    await menu.getByRole("menuitemcheckbox", { name: "Average WPM" }).click();
    await expect.poll(async () => (await callsTo(view, "save_settings_cmd")).length).toBe(1);
    expect(((await callsTo(view, "save_settings_cmd"))[0]!.settings as { homeStatPicks: string[] }).homeStatPicks).toEqual([
      "words",
      "saved",
      "currentStreak",
      "longestStreak",
    ]);
    await expect.poll(() => strip.count()).toBe(5);
    expect(await disabled()).toEqual(["Peak day", "Longest dictation"]);
    await view.page.context().close();
  });

  it("keeps a term that joined the words while a pick was saved", async () => {
    const view = await openMain({}, BEFORE_THE_TERMS);
    await view.page.getByRole("button", { name: "Customize stats" }).click();
    const menu = view.page.getByRole("menu", { name: "Customize stats" });
    const saved = await changeWhileTermsJoin(view, () => menu.getByRole("menuitemcheckbox", { name: "Average WPM" }).click());
    expect(saved).toMatchObject({ homeStatPicks: ["words", "saved", "currentStreak", "longestStreak"] });
    await view.page.context().close();
  });

  it("shows why a pick cannot be saved when the settings cannot be read, and saves nothing", async () => {
    const view = await openMain({ get_settings: { err: "Failed to open settings store: locked" }, save_settings_cmd: { ok: null } });
    await view.page.getByRole("button", { name: "Customize stats" }).click();
    await view.page.getByRole("menu", { name: "Customize stats" }).getByRole("menuitemcheckbox", { name: "Average WPM" }).click();
    await view.page.getByRole("alert").getByText("Failed to open settings store: locked").waitFor();
    expect(await callsTo(view, "save_settings_cmd")).toEqual([]);
    await view.page.context().close();
  });

  it.each([
    { desktop: "Linux", userAgent: undefined, cap: "Alt+Space" },
    { desktop: "a Mac", userAgent: MAC_USER_AGENT, cap: "⌥ Space" },
  ])("starts with the shortcut's key cap when nothing was dictated, named as on $desktop", async ({ userAgent, cap }) => {
    const view = await openMain({ get_transcript_history: { ok: { items: [], total: 0 } } }, {}, userAgent);
    await view.page.getByRole("heading", { name: "Get started" }).waitFor();
    expect(await view.page.locator("main kbd").innerText()).toBe(cap);
    await view.page.context().close();
  });

  it("writes a streak of one day and a dictation of one word in the singular", async () => {
    const one = record(1, "Hello");
    const view = await openMain({ get_transcript_history: { ok: { items: [one], total: 1 } } }, { homeStatPicks: ["currentStreak", "longestStreak"] });
    const strip = view.page.locator("[data-stat-strip]");
    await expect.poll(() => strip.innerText()).toBe("1 day\nCurrent streak\n9 days\nLongest streak");
    await expect.poll(() => rows(view.page).first().innerText()).toContain(" · 1 word · ");
    await view.page.context().close();
  });
});

describe("Transcripts", () => {
  it("searches once, 200 ms after the last key, and drops a slower answer to an older query", async () => {
    const view = await openMain();
    await openTranscripts(view);
    await expect.poll(() => rows(view.page).count()).toBe(3);
    await holdAnswers(view.page, "search_transcripts");
    await pauseClockWhereItStands(view);

    const field = view.page.getByRole("textbox", { name: "Search transcripts" });
    await field.pressSequentially("al");
    await view.page.clock.runFor(199);
    expect(await callsTo(view, "search_transcripts")).toEqual([]);
    await view.page.clock.runFor(1);
    await expect.poll(() => callsTo(view, "search_transcripts")).toEqual([{ query: "al", limit: 20, offset: 0 }]);

    await field.pressSequentially("pha ");
    await view.page.clock.runFor(200);
    await expect.poll(async () => (await callsTo(view, "search_transcripts")).length).toBe(2);
    expect((await callsTo(view, "search_transcripts"))[1]).toEqual({ query: "alpha", limit: 20, offset: 0 });

    await release(view.page, 1, { items: [record(7, "Alpha notes")], total: 1 });
    await view.page.getByText("Alpha notes").waitFor();
    await release(view.page, 0, { items: [record(8, "All hands")], total: 1 });
    await settle(view.page);
    expect(await rows(view.page).allInnerTexts()).toHaveLength(1);
    expect(await view.page.getByText("All hands").count()).toBe(0);
    await view.page.context().close();
  });

  it("keeps the oldest loaded row when a new dictation pushes it past the refetched window", async () => {
    const view = await openMain({ get_transcript_history: { ok: page(100, 81, 100) } });
    await openTranscripts(view);
    await view.answer("get_transcript_history", { ok: page(80, 61, 100) });
    await view.page.getByRole("button", { name: "Load more (80 older)" }).click();
    await expect.poll(() => rows(view.page).count()).toBe(40);

    await view.answer("get_transcript_history", { ok: page(101, 62, 101) });
    await view.emit("transcript:updated");
    await view.page.getByRole("button", { name: "Load more (60 older)" }).waitFor();
    expect(await rows(view.page).count()).toBe(41);
    expect(await rows(view.page).last().getAttribute("data-transcript-row")).toBe("61");
    expect((await callsTo(view, "get_transcript_history")).at(-1)).toEqual({ limit: 40, offset: 0 });
    await view.page.context().close();
  });

  it("asks twice before deleting, then lists one fewer", async () => {
    const view = await openMain({ delete_transcript: { ok: null } });
    await openTranscripts(view);
    await rows(view.page).first().click();
    await view.page.getByRole("button", { name: "Back" }).waitFor();
    await view.page.getByRole("button", { name: "Delete transcript" }).click();
    await view.page.getByRole("button", { name: "Keep" }).waitFor();
    expect(await callsTo(view, "delete_transcript")).toEqual([]);

    await view.page.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(() => rows(view.page).count()).toBe(2);
    expect(await callsTo(view, "delete_transcript")).toEqual([{ id: 3, sessionId: sessionOf(3) }]);
    await view.page.context().close();
  });

  it("names the row it saw, with its recording session, when it retries or cleans one up", async () => {
    const failed: TranscriptRecord = { ...record(3, ""), status: "failed", error: "Network down" };
    const stopped: TranscriptRecord = { ...record(2), status: "stopped" };
    const view = await openMain({
      get_transcript_history: { ok: { items: [failed, stopped, record(1)], total: 3 } },
      retry_transcript: { ok: failed },
      cleanup_transcript: { ok: { ...stopped, status: "stopped_cleaned" } },
    });
    await view.page.getByRole("button", { name: "Retry transcript", exact: true }).click();
    await expect.poll(() => callsTo(view, "retry_transcript")).toEqual([{ id: 3, sessionId: sessionOf(3) }]);

    await openTranscripts(view);
    await view.page.getByRole("button", { name: "Retry", exact: true }).click();
    await expect.poll(async () => (await callsTo(view, "retry_transcript")).length).toBe(2);
    await rows(view.page).nth(1).click();
    await view.page.getByRole("button", { name: "Clean up", exact: true }).click();
    await expect.poll(() => callsTo(view, "cleanup_transcript")).toEqual([{ id: 2, sessionId: sessionOf(2) }]);
    expect((await callsTo(view, "retry_transcript"))[1]).toEqual({ id: 3, sessionId: sessionOf(3) });
    await view.page.context().close();
  });

  it("says it is loading until the first page answers, not that nothing was dictated", async () => {
    const view = await openMain({ get_transcript_history: { ok: { items: [], total: 0 } }, get_transcript_count: { ok: 0 } });
    await expect.poll(() => callsTo(view, "get_transcript_history")).not.toEqual([]);
    await holdAnswers(view.page, "get_transcript_history");
    await openTranscripts(view);
    await view.page.getByRole("status").getByText("Loading transcripts…").waitFor();
    expect(await view.page.getByText("You haven't dictated anything yet.", { exact: false }).count()).toBe(0);
    await release(view.page, 0, { items: [], total: 0 });
    await view.page.getByText("You haven't dictated anything yet.", { exact: false }).waitFor();
    expect(await view.page.getByText("Loading transcripts…").count()).toBe(0);
    await view.page.context().close();
  });

  it("shows why the first page failed, and the list once a later load answers", async () => {
    const view = await openMain();
    await view.answer("get_transcript_history", { err: "The history database is locked" });
    await openTranscripts(view);
    const note = view.page.getByText("Couldn't load your transcripts.");
    await note.waitFor();
    expect(await note.locator("xpath=..").textContent()).toBe("Couldn't load your transcripts.The history database is locked");
    await view.page.getByRole("alert").getByText("The history database is locked").waitFor();
    expect(await view.page.getByText("You haven't dictated anything yet.", { exact: false }).count()).toBe(0);
    await view.answer("get_transcript_history", { ok: page(3, 1, 3) });
    await view.emit("transcript:updated");
    await expect.poll(() => rows(view.page).count()).toBe(3);
    expect(await view.page.getByText("Couldn't load your transcripts.").count()).toBe(0);
    await view.page.context().close();
  });

  it("switches the detail to the raw dictation with its Raw toggle", async () => {
    const view = await openMain({ get_transcript_history: { ok: { items: [{ ...record(5, "Polished words."), rawText: "um polished words" }], total: 1 } } });
    await openTranscripts(view);
    await rows(view.page).first().click();
    const toggle = view.page.getByRole("button", { name: "Show raw dictation" });
    expect(await toggle.textContent()).toBe("Raw");
    expect(await toggle.getAttribute("aria-pressed")).toBe("false");
    await toggle.click();
    const pressed = view.page.getByRole("button", { name: "Show cleaned text" });
    expect(await pressed.getAttribute("aria-pressed")).toBe("true");
    expect(await view.page.locator("[data-transcript-body]").textContent()).toBe("um polished words");
    await view.page.context().close();
  });

  it("disables export with its reason on an empty history", async () => {
    const view = await openMain({ get_transcript_history: { ok: { items: [], total: 0 } }, get_transcript_count: { ok: 0 } });
    await openTranscripts(view);
    await view.page.getByText("You haven't dictated anything yet. History will appear here after your first dictation.").waitFor();
    const exportButton = view.page.getByRole("button", { name: "Export all transcripts" });
    await expect.poll(() => callsTo(view, "get_transcript_count")).toEqual([{}]);
    expect(await exportButton.isDisabled()).toBe(true);
    expect(await exportButton.getAttribute("title")).toBe("Nothing to export yet");
    await view.page.context().close();
  });
});

describe("Account switch", () => {
  it("lists none of the earlier account's rows once another account is signed in", async () => {
    const view = await openMain();
    await openTranscripts(view);
    await expect.poll(() => rows(view.page).count()).toBe(3);

    await view.answer("get_transcript_history", { ok: { items: [record(1, "Bob's words")], total: 1 } });
    await view.answer("get_transcript_count", { ok: 1 });
    await view.emit("auth:updated", { ...SIGNED_IN, userId: "u-2", email: "bob@example.com", name: "Bob", username: "bob" });
    await view.page.getByText("Bob's words").waitFor();
    await expect.poll(() => rows(view.page).count()).toBe(1);
    expect(await view.page.getByText("Dictation 3").count()).toBe(0);
    await view.page.context().close();
  });
});
