import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Answer } from "./fake-bridge";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { pinClock } from "./pinned-clock";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const NO_SPEECH = "Recording stopped after 10 minutes without speech. Your audio is saved.";

async function openBar(
  readiness: Answer = { ok: { kind: "ready" } },
  colorScheme: "light" | "dark" = "light",
  answers: Record<string, Answer> = {},
): Promise<OpenWindow> {
  const view = await harness.open({
    label: "bubble",
    colorScheme,
    answers: {
      get_dictation_readiness: readiness,
      hide_companion_cmd: { ok: null },
      stop_and_save_dictation: { ok: null },
      update_companion_position: { ok: null },
      "window:outer_position": { ok: { x: 300, y: 700 } },
      ...answers,
    },
  });
  await pinClock(view);
  return view;
}

const named = async (view: OpenWindow, name: string) => (await view.calls()).filter((call) => call.name === name);
const dismiss = (view: OpenWindow) => view.page.getByRole("button", { name: "Dismiss dictation bar" });

// Sends `event` again until the page shows `text`: the page hears events only once it listens.
async function emitUntilShown(view: OpenWindow, event: string, payload: unknown, text: string, timeout?: number): Promise<void> {
  await expect
    .poll(
      async () => {
        await view.emit(event, payload);
        return view.page.getByText(text).count();
      },
      { timeout },
    )
    .toBe(1);
}
const showListening = (view: OpenWindow) => emitUntilShown(view, "dictation:state", { state: "listening", message: null }, "Listening…");

describe("companion bar", () => {
  it("hides a notice through the native side once its twelve seconds are up", async () => {
    const view = await openBar();
    // The notice comes once the clock is pinned, so its twelve seconds start on that clock: one the
    // load showed could start before the pin, whose jump would end it at once. The file's first page
    // load, which a loaded machine stretches, is bounded by the test's own limit.
    await emitUntilShown(view, "dictation:readiness", { kind: "attention", message: NO_SPEECH }, NO_SPEECH, 120_000);
    await view.page.clock.runFor(11_999);
    expect(await named(view, "hide_companion_cmd")).toEqual([]);
    await view.page.clock.runFor(1);
    await expect.poll(() => named(view, "hide_companion_cmd")).toHaveLength(1);
    await view.page.getByText(NO_SPEECH).waitFor({ state: "detached" });
    await view.page.close();
  });

  it("shows a dictation under way when it loads and when it reloads, before any event", async () => {
    const view = await openBar(undefined, "light", { get_dictation_state: { ok: "paused" } });
    await view.page.getByText("Paused", { exact: true }).waitFor({ timeout: 0 });
    await view.page.getByRole("button", { name: "Resume recording" }).waitFor();
    // The new document's clock runs, as a reloaded page's would.
    await view.page.clock.resume();
    await view.page.reload();
    await view.page.getByText("Paused", { exact: true }).waitFor();
    await view.page.close();
  });

  it("stops and saves a listening dictation from its dismiss button", async () => {
    const view = await openBar();
    await showListening(view);
    await view.page.getByRole("button", { name: "Pause recording" }).waitFor();
    await dismiss(view).click();
    await expect.poll(() => named(view, "stop_and_save_dictation")).toHaveLength(1);
    expect(await named(view, "hide_companion_cmd")).toEqual([]);
    await view.page.close();
  });

  it("draws the recording edge in the recording colour in the dark look too", async () => {
    const view = await openBar(undefined, "dark");
    await showListening(view);
    const edge = () =>
      view.page.locator(".bubble-pill").evaluate((pill) => [document.documentElement.classList.contains("dark"), getComputedStyle(pill).borderTopColor]);
    await expect.poll(edge).toEqual([true, "rgba(239, 68, 68, 0.35)"]);
    await view.page.close();
  });

  it("starts a window drag from a press anywhere on its pill but its buttons", async () => {
    const view = await openBar(undefined, "light", { "window:start_dragging": { ok: null }, toggle_pause_dictation: { ok: null } });
    await showListening(view);
    const pill = (await view.page.locator(".bubble-pill").boundingBox())!;
    const text = (await view.page.getByText("Listening…").boundingBox())!;
    const pause = (await view.page.getByRole("button", { name: "Pause recording" }).boundingBox())!;
    const middle = (box: { x: number; y: number; width: number; height: number }) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
    // Each press ends in a call: the drag's, or the button's own after its press went by.
    const points = [
      { where: "its text", at: middle(text), heard: "window:start_dragging", drags: 1 },
      { where: "its far end", at: { x: pill.x + pill.width - pill.height / 2, y: pill.y + pill.height / 2 }, heard: "window:start_dragging", drags: 1 },
      { where: "its pause button", at: middle(pause), heard: "toggle_pause_dictation", drags: 0 },
    ];
    for (const { where, at, heard, drags } of points) {
      const dragsBefore = (await named(view, "window:start_dragging")).length;
      const heardBefore = (await named(view, heard)).length;
      await view.page.mouse.move(at.x, at.y);
      await view.page.mouse.down();
      await view.page.mouse.up();
      await expect.poll(async () => (await named(view, heard)).length).toBe(heardBefore + 1);
      expect([where, (await named(view, "window:start_dragging")).length - dragsBefore]).toEqual([where, drags]);
    }
    await view.page.close();
  });

  it("reports its place once, 400 ms after the last of several moves", async () => {
    const view = await openBar();
    // The first move that meets the page's listener.
    const move = () => view.page.evaluate(() => window.__fakeBridge!.emit("window:moved", null));
    await expect.poll(move).toBe(1);
    for (const _ of [1, 2]) {
      await view.page.clock.runFor(100);
      await move();
    }
    await view.page.clock.runFor(399);
    expect(await named(view, "update_companion_position")).toEqual([]);
    await view.page.clock.runFor(1);
    await expect.poll(() => named(view, "update_companion_position")).toHaveLength(1);
    expect((await named(view, "update_companion_position"))[0]?.args).toEqual({ x: 300, y: 700 });
    await view.page.close();
  });
});
