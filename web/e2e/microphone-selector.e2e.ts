import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { banner, callsOf, openMainWindow } from "./main-window-fixture";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const trigger = (view: OpenWindow) => view.page.getByRole("button", { name: "Select microphone" });
const barHeights = (view: OpenWindow) =>
  view.page.locator("[data-mic-meter] > span").evaluateAll((bars) => bars.map((bar) => bar.getBoundingClientRect().height));

async function openHome(options: Parameters<typeof openMainWindow>[1] = {}) {
  const view = await openMainWindow(harness, options);
  await expect.poll(() => trigger(view).textContent()).toContain("Built-in Microphone");
  return view;
}

describe("microphone selector", () => {
  it("draws the level as the meter's bars while listening and drops them when paused", async () => {
    const view = await openHome();
    await view.emit("dictation:state", { state: "listening" });
    // The meter subscribes only once it has seen the phase; levels sent before that are lost, as
    // they would be from the native side, which sends them continuously.
    await expect.poll(() => view.page.evaluate(() => window.__fakeBridge!.emit("audio-level", 1))).toBeGreaterThan(0);
    await expect.poll(() => barHeights(view)).toEqual([6.5, 9.5, 10, 10, 7.5]);
    await view.emit("dictation:state", { state: "paused" });
    await expect.poll(() => barHeights(view)).toEqual([2, 2, 2, 2, 2]);
    await view.page.context().close();
  });

  it("shows the recorded time in whole minutes and seconds", async () => {
    const view = await openHome();
    const started = await view.page.evaluate(() => Date.now());
    await view.emit("dictation:state", { state: "listening" });
    await view.page.clock.setFixedTime(started + 75_900);
    await expect.poll(() => trigger(view).textContent()).toBe("Built-in Microphone1:15");
    await view.page.context().close();
  });

  it("returns to the earlier choice when the native side refuses a device", async () => {
    const view = await openHome({ answers: { set_input_device_cmd: { err: "USB Mic could not be opened" } } });
    await trigger(view).click();
    await view.page.getByRole("menu", { name: "Microphone" }).getByRole("menuitem", { name: "USB Mic" }).click();
    await banner(view.page).getByText("USB Mic could not be opened").waitFor();
    expect(await callsOf(view, "set_input_device_cmd")).toEqual([{ device: "USB Mic" }]);
    expect(await trigger(view).textContent()).toBe("Built-in Microphone");
    await view.page.context().close();
  });

  it("cannot be opened without any microphone", async () => {
    const view = await openMainWindow(harness, { answers: { list_input_devices: { ok: [] } } });
    await expect.poll(() => trigger(view).textContent()).toBe("No microphone");
    expect(await trigger(view).isDisabled()).toBe(true);
    expect(await trigger(view).getAttribute("title")).toBe("No microphone is connected");
    await view.page.context().close();
  });
});
