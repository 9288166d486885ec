import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { formatAccelerator } from "../src/lib/accelerator";
import { defaultSettings } from "../src/lib/settings";
import type { Answer } from "./fake-bridge";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { callsOf, openMainWindow, showView } from "./main-window-fixture";
import { recordControlK } from "./shortcut-recorder";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const HELD = "another application holds Alt+Space";
const registered = (shortcut: string): Answer => ({ ok: { shortcut, error: null } });
const refused = (shortcut: string): Answer => ({ ok: { shortcut, error: `another application holds ${shortcut}` } });
const heldMessage = (shortcut: string) => `Another program is using ${formatAccelerator(shortcut)}. Choose other keys.`;

// The native side says "settings:updated" when the registration changes; sent until the page shows
// what it should, since the page may not be listening yet when the first one goes out.
async function emitUntil(view: OpenWindow, shown: () => Promise<boolean>) {
  await expect
    .poll(async () => {
      await view.emit("settings:updated");
      return shown();
    })
    .toBe(true);
}

function openShortcutStep(answers: Record<string, Answer>) {
  return harness.open({
    label: "onboarding",
    settings: { shortcut: "Alt+Space" },
    answers: {
      get_onboarding_state: { ok: { completed: false, step: "shortcut" } },
      get_auth_status: { ok: { kind: "signedOut" } },
      take_auth_error: { ok: null },
      get_dev_tools_state: { ok: { available: false, visible: false } },
      get_dictation_state: { ok: "idle" },
      get_permission_status: { ok: { mic: "granted", accessibility: true } },
      get_notch_placement: { ok: null },
      set_onboarding_step: { ok: null },
      save_settings_cmd: { ok: null },
      update_global_shortcut: { ok: null },
      ...answers,
    },
  });
}

describe("a dictation shortcut another program holds", () => {
  it("keeps the wizard's shortcut step until the user records keys the desktop takes", async () => {
    const view = await openShortcutStep({ get_shortcut_registration: { ok: { shortcut: "Alt+Space", error: HELD } } });
    const proceed = view.page.getByRole("button", { name: "Continue" });
    await view.page.getByRole("alert").getByText(heldMessage("Alt+Space")).waitFor();
    expect(await proceed.count()).toBe(0);

    await view.answer("get_shortcut_registration", registered("Control+K"));
    await recordControlK(view, "Alt+Space");
    await proceed.waitFor();
    expect(await view.page.getByRole("alert").count()).toBe(0);
    expect(await callsOf(view, "update_global_shortcut")).toEqual([{ shortcut: "Control+K" }]);
    expect((await callsOf(view, "save_settings_cmd")).map((args) => (args.settings as { shortcut: string }).shortcut)).toEqual(["Control+K"]);
    await proceed.click();
    await view.page.getByRole("heading", { level: 1, name: "Where should it live?" }).waitFor();
    await view.page.context().close();
  });

  it("names recorded keys another program holds, saves nothing and gives the working shortcut back", async () => {
    const view = await openShortcutStep({
      get_shortcut_registration: registered("Alt+Space"),
      update_global_shortcut: { err: "failed to register shortcut 'Control+K': another application holds Control+K" },
    });
    const proceed = view.page.getByRole("button", { name: "Continue" });
    await proceed.waitFor();
    await view.answer("get_shortcut_registration", refused("Control+K"));
    await recordControlK(view, "Alt+Space");
    await view.page.getByRole("alert").getByText(heldMessage("Control+K")).waitFor();
    await view.answer("get_shortcut_registration", registered("Alt+Space"));
    await expect.poll(() => callsOf(view, "update_global_shortcut")).toEqual([{ shortcut: "Control+K" }, { shortcut: "Alt+Space" }]);
    expect(await callsOf(view, "save_settings_cmd")).toEqual([]);
    expect(await view.page.getByRole("button", { name: `Change shortcut (${formatAccelerator("Alt+Space")})` }).count()).toBe(1);
    // The stored shortcut still works: the step still leads on with it.
    expect(await proceed.count()).toBe(1);
    await view.page.context().close();
  });

  it("says so in the Settings row until other keys are taken", async () => {
    const view = await openMainWindow(harness, {
      settings: { shortcut: "Alt+Space" },
      answers: { get_shortcut_registration: refused("Alt+Space"), save_settings_cmd: { ok: null }, update_global_shortcut: { ok: null } },
    });
    await showView(view, "settings", "Settings");
    const row = view.page.getByRole("region", { name: "Dictation" });
    await row.getByRole("alert").getByText(heldMessage("Alt+Space")).waitFor();

    await recordControlK(view, "Alt+Space");
    await expect.poll(async () => (await callsOf(view, "save_settings_cmd")).length).toBe(1);
    await view.answer("get_settings", { ok: { ...defaultSettings, shortcut: "Control+K", revision: "r1" } });
    await view.answer("get_shortcut_registration", registered("Control+K"));
    await emitUntil(view, async () => (await row.getByRole("alert").count()) === 0);
    await row.getByText("Start and stop dictation from anywhere.").waitFor();
    expect(await row.getByRole("button", { name: `Change shortcut (${formatAccelerator("Control+K")})` }).count()).toBe(1);
    await view.page.context().close();
  });

  it("shows no keys on the Dictate button while they are held, and leads to Settings", async () => {
    const view = await openMainWindow(harness, {
      settings: { shortcut: "Alt+Space" },
      answers: { get_shortcut_registration: refused("Alt+Space") },
    });
    const dictate = view.page.getByRole("button", { name: "Dictate" });
    const navigation = view.page.getByRole("navigation");
    await navigation.getByRole("alert").getByText(heldMessage("Alt+Space")).waitFor();
    expect((await dictate.textContent())?.trim()).toBe("Dictate");

    await navigation.getByRole("button", { name: "Open Settings" }).click();
    await expect.poll(() => view.page.getByRole("heading", { level: 1 }).textContent()).toBe("Settings");

    await view.answer("get_shortcut_registration", registered("Alt+Space"));
    await emitUntil(view, async () => (await navigation.getByRole("alert").count()) === 0);
    expect(await dictate.textContent()).not.toBe("Dictate");
    await view.page.context().close();
  });

  it("names recorded keys another program holds in the Settings row, saves nothing and gives the working shortcut back", async () => {
    const view = await openMainWindow(harness, {
      settings: { shortcut: "Alt+Space" },
      answers: {
        get_shortcut_registration: registered("Alt+Space"),
        update_global_shortcut: { err: "failed to register shortcut 'Control+K': another application holds Control+K" },
        save_settings_cmd: { ok: null },
      },
    });
    await showView(view, "settings", "Settings");
    const row = view.page.getByRole("region", { name: "Dictation" });
    await row.getByText("Start and stop dictation from anywhere.").waitFor();
    await view.answer("get_shortcut_registration", refused("Control+K"));
    await recordControlK(view, "Alt+Space");
    await row.getByRole("alert").getByText(heldMessage("Control+K")).waitFor();
    await expect.poll(() => callsOf(view, "update_global_shortcut")).toEqual([{ shortcut: "Control+K" }, { shortcut: "Alt+Space" }]);
    expect(await callsOf(view, "save_settings_cmd")).toEqual([]);
    expect(await row.getByRole("button", { name: `Change shortcut (${formatAccelerator("Alt+Space")})` }).count()).toBe(1);
    expect(await view.page.getByRole("alert").filter({ hasText: "another application holds" }).count()).toBe(0);

    // Keys the desktop takes are kept, and the line says what the shortcut does again.
    await view.answer("update_global_shortcut", { ok: null });
    await view.answer("get_shortcut_registration", registered("Control+K"));
    await recordControlK(view, "Alt+Space");
    await row.getByRole("button", { name: `Change shortcut (${formatAccelerator("Control+K")})` }).waitFor();
    expect((await callsOf(view, "save_settings_cmd")).map((args) => (args.settings as { shortcut: string }).shortcut)).toEqual(["Control+K"]);
    await row.getByText("Start and stop dictation from anywhere.").waitFor();
    await view.page.context().close();
  });

  // The keys of a shortcut lie inside the button, none cut off or drawn past its edge.
  function keysOutsideDictate(view: OpenWindow): Promise<string[]> {
    return view.page.getByRole("button", { name: "Dictate" }).evaluate((button) => {
      const box = button.getBoundingClientRect();
      return [...button.querySelectorAll("kbd")]
        .filter((key) => {
          const shown = key.getBoundingClientRect();
          return key.scrollWidth > key.clientWidth || shown.left < box.left || shown.right > box.right || shown.top < box.top || shown.bottom > box.bottom;
        })
        .map((key) => key.textContent ?? "");
    });
  }

  it.each([
    ["Control+Alt+Shift+F8", 1],
    ["Control+Alt+Shift+F8", 2],
    ["Control+Alt+Shift+Command+PageDown", 1],
    ["Control+Alt+Shift+Command+PageDown", 2],
  ])("shows %s whole on the Dictate button at a device scale of %i", async (shortcut, deviceScaleFactor) => {
    const view = await openMainWindow(harness, {
      settings: { shortcut },
      deviceScaleFactor,
      answers: { get_shortcut_registration: registered(shortcut) },
    });
    const dictate = view.page.getByRole("button", { name: "Dictate" });
    const keys = formatAccelerator(shortcut).split(" + ");
    await expect.poll(async () => (await dictate.locator("kbd").allTextContents()).join(" ")).toBe(keys.join(" "));
    expect(await keysOutsideDictate(view)).toEqual([]);
    // The button stays in the rail, the way it was laid out.
    const rail = await view.page.getByRole("navigation").boundingBox();
    const button = await dictate.boundingBox();
    expect(button!.x + button!.width).toBeLessThanOrEqual(rail!.x + rail!.width);
    await view.page.context().close();
  });
});
