import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHarness, type Harness, type OpenWindow } from "./harness";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

async function themeCalls(view: OpenWindow) {
  return (await view.calls()).filter((call) => call.name === "app:set_theme").map((call) => call.args.theme);
}

async function waitForDark(view: OpenWindow, dark: boolean) {
  await view.page.waitForFunction((d) => document.documentElement.classList.contains("dark") === d, dark);
}

function rootStyle(view: OpenWindow, property: string) {
  return view.page.evaluate((p) => getComputedStyle(document.documentElement).getPropertyValue(p).trim(), property);
}

describe("theme", () => {
  it("follows a dark system under the system preference and asks for the system appearance", async () => {
    const view = await harness.open({ label: "main", colorScheme: "dark" });
    await waitForDark(view, true);
    await expect.poll(() => themeCalls(view)).toContain(null);
    expect(new Set(await themeCalls(view))).toEqual(new Set([null]));
    expect(await rootStyle(view, "color-scheme")).toBe("dark");
    await view.page.context().close();
  });

  it("keeps a light preference on a dark system", async () => {
    const view = await harness.open({ label: "bubble", colorScheme: "dark", settings: { themePreference: "light" } });
    await expect.poll(() => themeCalls(view)).toContain("light");
    await waitForDark(view, false);
    await view.page.context().close();
  });

  it("re-reads the settings on settings:updated and on a change of the system appearance", async () => {
    const view = await harness.open({ label: "review" });
    await expect.poll(() => themeCalls(view)).toEqual([null, null]);
    await view.answer("get_settings", { ok: { themePreference: "dark" } });
    await view.emit("settings:updated");
    await waitForDark(view, true);
    expect((await themeCalls(view)).at(-1)).toBe("dark");

    await view.answer("get_settings", { ok: { themePreference: "system" } });
    await view.emit("settings:updated");
    await waitForDark(view, false);
    await view.page.emulateMedia({ colorScheme: "dark" });
    await waitForDark(view, true);
    expect((await themeCalls(view)).at(-1)).toBe(null);
    await view.page.context().close();
  });

  it("falls back to the system appearance when the settings cannot be read", async () => {
    const view = await harness.open({ label: "onboarding", colorScheme: "dark", answers: { get_settings: { err: "Store locked" } } });
    await expect.poll(() => themeCalls(view)).toEqual([null, null]);
    await waitForDark(view, true);
    await view.page.context().close();
  });
});

describe("stylesheet", () => {
  it("switches the tokens with the dark class and keeps every document transparent", async () => {
    const view = await harness.open({ label: "notch" });
    await view.page.waitForFunction(() => document.body.classList.contains("notch-window"));
    await waitForDark(view, false);
    expect(await rootStyle(view, "--vx-card")).toBe("#fcfcfc");
    await view.page.evaluate(() => document.documentElement.classList.add("dark"));
    expect(await rootStyle(view, "--vx-card")).toBe("#181818");
    const backgrounds = await view.page.evaluate(() =>
      [document.documentElement, document.body, document.getElementById("root")!].map(
        (element) => getComputedStyle(element).backgroundColor,
      ),
    );
    expect(backgrounds).toEqual(["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"]);
    await view.page.context().close();
  });

  it("serves both fonts from the pages' own assets", async () => {
    const view = await harness.open({ label: "main" });
    const loaded = await view.page.evaluate(async () =>
      Promise.all(['16px "Instrument Sans"', '600 16px "Satoshi"'].map(async (font) => (await document.fonts.load(font, "Ab")).length)),
    );
    expect(loaded).toEqual([1, 1]);
    expect(view.requests.filter((p) => p.endsWith(".woff2")).every((p) => p.startsWith("/assets/"))).toBe(true);
    await view.page.context().close();
  });
});
