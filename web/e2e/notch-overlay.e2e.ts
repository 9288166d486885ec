import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Answer, RecordedCall } from "./fake-bridge";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { pauseClockWhereItStands } from "./pinned-clock";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const PLACEMENT = {
  hasNotch: true,
  behindNotch: true,
  notchWidth: 200,
  notchHeight: 32,
  leftEarWidth: 120,
  rightEarWidth: 120,
  occludedTop: 32,
  menuBarHeight: 32,
  panelWidth: 440,
  panelHeight: 112,
  screenWidth: 1512,
  x: 536,
  y: 0,
  scale: 1,
  displayId: "Built-in",
  workLeft: 0,
  workTop: 0,
  workWidth: 1512,
  workHeight: 950,
};
// The pill at scale 2 on a work area of 2880 x 1750 pixels from (0, 50).
const FLOATING = {
  ...PLACEMENT,
  hasNotch: false,
  behindNotch: false,
  panelWidth: 466,
  panelHeight: 104,
  scale: 2,
  workLeft: 0,
  workTop: 50,
  workWidth: 2880,
  workHeight: 1750,
};

async function openOverlay(placement: typeof PLACEMENT, answers: Record<string, Answer> = {}): Promise<OpenWindow> {
  const view = await harness.open({
    label: "notch",
    answers: {
      get_notch_placement: { ok: placement },
      set_notch_click_through: { ok: null },
      set_floating_overlay_click_through: { ok: null },
      update_floating_overlay_position: { ok: null },
      stop_and_save_dictation: { ok: null },
      ...answers,
    },
  });
  // The first click-through request comes once the placement is in and every subscription made.
  const first = placement.behindNotch ? "set_notch_click_through" : "set_floating_overlay_click_through";
  await expect.poll(async () => (await named(view, first)).length).toBeGreaterThan(0);
  return view;
}

async function named(view: OpenWindow, name: string): Promise<RecordedCall[]> {
  return (await view.calls()).filter((call) => call.name === name);
}

const clickThroughs = async (view: OpenWindow) => (await named(view, "set_notch_click_through")).map((call) => call.args);

describe("notch overlay", () => {
  it("asks for the interactive size of the collapsed and the listening shape", async () => {
    const view = await openOverlay(PLACEMENT);
    expect((await clickThroughs(view)).at(-1)).toEqual({ ignore: true, interactiveWidth: 212, interactiveHeight: 32 });
    await view.emit("dictation:state", { state: "listening", message: null });
    await expect.poll(async () => (await clickThroughs(view)).at(-1)).toEqual({
      ignore: false,
      interactiveWidth: 244,
      interactiveHeight: 76,
    });
    await view.emit("dictation:state", { state: "idle", message: null });
    await expect.poll(async () => (await clickThroughs(view)).at(-1)).toEqual({
      ignore: true,
      interactiveWidth: 212,
      interactiveHeight: 32,
    });
  });

  it("shows a recording under way when it loads, before any event, in either look", async () => {
    for (const placement of [PLACEMENT, FLOATING]) {
      const view = await openOverlay(placement, { get_dictation_state: { ok: "listening" } });
      await view.page.getByRole("button", { name: "Slide right to stop and save recording" }).waitFor();
      await view.page.close();
    }
    const view = await openOverlay(PLACEMENT, { get_dictation_state: { ok: "listening" } });
    await expect.poll(async () => (await clickThroughs(view)).at(-1)).toEqual({
      ignore: false,
      interactiveWidth: 244,
      interactiveHeight: 76,
    });
    await view.page.close();
  });

  it("sends notch:hello-complete 5,300 ms after the greeting, in either look", async () => {
    for (const placement of [PLACEMENT, FLOATING]) {
      const view = await openOverlay(placement);
      await pauseClockWhereItStands(view);
      await view.emit("notch:hello");
      if (placement.behindNotch) {
        await view.page.getByRole("img", { name: "hello" }).waitFor();
        await expect.poll(async () => (await clickThroughs(view)).at(-1)).toEqual({
          ignore: false,
          interactiveWidth: 428,
          interactiveHeight: 112,
        });
      }
      await view.page.clock.runFor(5_299);
      expect(await named(view, "emit notch:hello-complete")).toHaveLength(0);
      await view.page.clock.runFor(1);
      await expect.poll(async () => (await named(view, "emit notch:hello-complete")).length).toBe(1);
      await view.page.close();
    }
  });

  it("shows Copied for 1,400 ms, also through an idle phase, and from the last copy", async () => {
    const view = await openOverlay(PLACEMENT);
    await pauseClockWhereItStands(view);
    const copied = view.page.getByText("Copied", { exact: true });
    await view.emit("notch:copied");
    await copied.waitFor();
    await view.emit("dictation:state", { state: "idle", message: null });
    await view.page.clock.runFor(1_000);
    await view.emit("notch:copied");
    await view.page.clock.runFor(1_399);
    expect(await copied.isVisible()).toBe(true);
    await view.page.clock.runFor(1);
    await copied.waitFor({ state: "detached" });
  });

  // One case each, so that a loaded machine gives each overlay its own time.
  it.each([
    { where: "behind the notch", placement: PLACEMENT, drag: 12, saves: 0 },
    { where: "behind the notch", placement: PLACEMENT, drag: 13, saves: 1 },
    { where: "floating", placement: FLOATING, drag: 12, saves: 0 },
    { where: "floating", placement: FLOATING, drag: 13, saves: 1 },
  ])(
    "$where: a knob slid $drag px saves $saves time(s), and letting go is no click on the shape",
    async ({ placement, drag, saves }) => {
      const view = await openOverlay(placement, { toggle_pause_dictation: { ok: null } });
      await view.emit("dictation:state", { state: "listening", message: null });
      const knob = view.page.getByRole("button", { name: "Slide right to stop and save recording" });
      const box = (await knob.boundingBox())!;
      const start = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      await view.page.mouse.move(start.x, start.y);
      await view.page.mouse.down();
      await view.page.mouse.move(start.x + drag, start.y, { steps: 4 });
      await view.page.mouse.up();
      // The knob springs back either way.
      await expect.poll(() => knob.evaluate((element) => element.style.transform)).toBe("translateX(0px)");
      expect(await named(view, "stop_and_save_dictation"), `drag of ${drag} px`).toHaveLength(saves);
      expect(await named(view, "toggle_pause_dictation"), `drag of ${drag} px`).toHaveLength(0);
      await view.page.close();
    },
  );

  it("saves the floating pill's position once, 400 ms after the last of three quick moves", async () => {
    const view = await openOverlay(FLOATING, { "window:outer_position": { ok: { x: 9_000, y: 20 } } });
    await pauseClockWhereItStands(view);
    for (const x of [100, 200, 300]) {
      await view.emit("window:moved", { x, y: 20 });
      await view.page.clock.runFor(150);
    }
    await view.page.clock.runFor(249);
    expect(await named(view, "update_floating_overlay_position")).toHaveLength(0);
    await view.page.clock.runFor(1);
    await expect.poll(async () => (await named(view, "update_floating_overlay_position")).length).toBe(1);
    // Clamped into the work area for the pill at scale 2.
    expect((await named(view, "update_floating_overlay_position")).at(0)?.args).toEqual({ x: 2880 - 466, y: 50 });
    await view.page.clock.runFor(1_000);
    expect(await named(view, "update_floating_overlay_position")).toHaveLength(1);
  });
});
