import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { defaultSettings } from "../src/lib/settings";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { BEFORE_THE_TERMS, changeWhileTermsJoin } from "./fresh-change-fixture";
import { banner, callsOf, openMainWindow, showView } from "./main-window-fixture";
import { MAC_USER_AGENT } from "../src/test-support/user-agents";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const radio = (view: OpenWindow, group: string, option: string) =>
  view.page.getByRole("radiogroup", { name: group }).getByRole("radio", { name: option });
const checkedIn = (view: OpenWindow, group: string) =>
  view.page.getByRole("radiogroup", { name: group }).locator('[aria-checked="true"]').textContent();
const saves = async (view: OpenWindow) =>
  (await callsOf(view, "save_settings_cmd")).map((args) => args.settings as Record<string, unknown>);

async function openSettings(options: Parameters<typeof openMainWindow>[1] = {}) {
  const view = await openMainWindow(harness, options);
  await showView(view, "settings", "Settings");
  await view.page.getByRole("region", { name: "Appearance" }).waitFor();
  return view;
}

describe("settings page", () => {
  it("rolls a failed save back to the last saved values and theme", async () => {
    const view = await openSettings({
      settings: { themePreference: "light", tone: "natural" },
      answers: { save_settings_cmd: { ok: null } },
    });
    await expect.poll(() => checkedIn(view, "Theme")).toBe("Light");
    await radio(view, "Tone", "Professional").click();
    await expect.poll(async () => (await saves(view)).length).toBe(1);
    await view.answer("get_settings", { ok: { ...defaultSettings, themePreference: "light", tone: "professional", revision: "r1" } });

    await view.answer("save_settings_cmd", { err: "Settings file is read-only" });
    await radio(view, "Theme", "Dark").click();
    await banner(view.page).getByText("Settings file is read-only").waitFor();

    expect((await saves(view)).at(-1)).toMatchObject({ themePreference: "dark", tone: "professional" });
    expect(await checkedIn(view, "Theme")).toBe("Light");
    expect(await checkedIn(view, "Tone")).toBe("Professional");
    expect(await view.page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(false);
    expect((await callsOf(view, "app:set_theme")).slice(-2)).toEqual([{ theme: "dark" }, { theme: "light" }]);
    await view.page.context().close();
  });

  it("saves a change on top of the settings as they are now, keeping words added elsewhere", async () => {
    const view = await openSettings({
      settings: { dictationMode: "toggle", vocabulary: ["Helm"] },
      answers: { save_settings_cmd: { ok: null } },
    });
    await expect.poll(() => checkedIn(view, "Mode")).toBe("Toggle");
    // A word added through the Words page or the review panel while Settings is open.
    await view.answer("get_settings", { ok: { ...defaultSettings, dictationMode: "toggle", vocabulary: ["Helm", "Zig"], revision: "r1" } });
    await radio(view, "Mode", "Push-to-talk").click();
    await expect.poll(async () => (await saves(view)).length).toBe(1);
    expect((await saves(view))[0]).toMatchObject({ dictationMode: "pushToTalk", vocabulary: ["Helm", "Zig"] });
    await view.page.context().close();
  });

  it("keeps a term that joined the words while its change was saved", async () => {
    const view = await openSettings({ settings: BEFORE_THE_TERMS });
    await expect.poll(() => checkedIn(view, "Mode")).toBe("Toggle");
    const saved = await changeWhileTermsJoin(view, () => radio(view, "Mode", "Push-to-talk").click());
    expect(saved).toMatchObject({ dictationMode: "pushToTalk" });
    await view.page.context().close();
  });

  it("shows why the settings could not be read and saves nothing", async () => {
    const view = await openMainWindow(harness, { answers: { get_settings: { err: "Failed to open settings store: locked" }, save_settings_cmd: { ok: null } } });
    await showView(view, "settings", "Settings");
    await banner(view.page).getByText("Failed to open settings store: locked").waitFor();
    const pushToTalk = radio(view, "Mode", "Push-to-talk");
    expect(await pushToTalk.isDisabled()).toBe(true);
    expect(await saves(view)).toEqual([]);
    await view.page.context().close();
  });

  it("offers no control that saves until the settings have been read", async () => {
    const view = await openMainWindow(harness, { answers: { save_settings_cmd: { ok: null } } });
    await view.page.getByRole("heading", { level: 1 }).waitFor();
    await view.hold("get_settings");
    await showView(view, "settings", "Settings");
    const pushToTalk = radio(view, "Mode", "Push-to-talk");
    const keepAudio = view.page.getByRole("switch", { name: "Keep audio recordings" });
    await pushToTalk.waitFor();
    expect(await pushToTalk.isDisabled()).toBe(true);
    expect(await keepAudio.isDisabled()).toBe(true);
    await view.release("get_settings");
    await expect.poll(() => pushToTalk.isEnabled()).toBe(true);
    expect(await keepAudio.isEnabled()).toBe(true);
    expect(await saves(view)).toEqual([]);
    await view.page.context().close();
  });

  it("takes only the microphone from settings:updated into what it shows", async () => {
    const view = await openSettings({
      settings: { tone: "natural", inputDevice: null },
      answers: { save_settings_cmd: { ok: null } },
    });
    const microphone = view.page.getByRole("combobox", { name: "Microphone" });
    await expect.poll(() => microphone.locator("option:checked").textContent()).toBe("System default (Built-in Microphone)");

    await view.answer("get_settings", { ok: { ...defaultSettings, tone: "professional", inputDevice: "Desk Mic", keepAudioRecordings: true, revision: "r1" } });
    await view.emit("settings:updated");
    await expect.poll(() => microphone.locator("option:checked").textContent()).toBe("Desk Mic (unavailable)");
    expect(await checkedIn(view, "Tone")).toBe("Natural");

    // The save changes only the switch, over what the native side holds.
    await view.page.getByRole("switch", { name: "Keep audio recordings" }).click();
    await expect.poll(async () => (await saves(view)).length).toBe(1);
    expect((await saves(view))[0]).toMatchObject({ inputDevice: "Desk Mic", tone: "professional", keepAudioRecordings: false });
    await view.page.context().close();
  });

  it("asks the native side for a microphone choice and changes nothing itself", async () => {
    const view = await openSettings({ answers: { set_input_device_cmd: { ok: null } } });
    const microphone = view.page.getByRole("combobox", { name: "Microphone" });
    await microphone.locator("option", { hasText: "USB Mic" }).waitFor({ state: "attached" });
    await microphone.selectOption({ label: "USB Mic" });
    await expect.poll(() => callsOf(view, "set_input_device_cmd")).toEqual([{ device: "USB Mic" }]);
    expect(await microphone.locator("option:checked").textContent()).toBe("System default (Built-in Microphone)");
    await view.page.context().close();
  });

  it.each([
    {
      desktop: "Linux",
      userAgent: undefined,
      theme: "Follow your desktop, or keep TarnWick light or dark.",
      overlay: "Float the recording overlay at the bottom of the screen. Notch needs a display with a notch.",
      review: "Open the transcript at the top of the screen so you can edit it before pasting.",
      searchTitle: "Search transcripts (Ctrl+K)",
      searchKeys: ["Ctrl", "K"],
    },
    {
      desktop: "a Mac",
      userAgent: MAC_USER_AGENT,
      theme: "Follow your Mac, or keep TarnWick light or dark.",
      overlay: "Float the recording overlay above the Dock. Notch needs a display with a notch.",
      review: "Open the transcript below the notch so you can edit it before pasting.",
      searchTitle: "Search transcripts (⌘K)",
      searchKeys: ["⌘", "K"],
    },
  ])("speaks of $desktop and its keys", async ({ userAgent, theme, overlay, review, searchTitle, searchKeys }) => {
    const view = await openSettings({ userAgent });
    await view.page.getByText(theme).waitFor();
    await view.page.getByText(overlay).waitFor();
    await view.page.getByText(review).waitFor();
    const searchButton = view.page.getByRole("button", { name: "Search transcripts" });
    expect(await searchButton.getAttribute("title")).toBe(searchTitle);
    expect(await searchButton.locator("kbd").allTextContents()).toEqual(searchKeys);
    await view.page.context().close();
  });

  it("shows a stored auto placement by the display and labels an unknown retention window", async () => {
    const view = await openSettings({
      settings: { overlayPlacement: "auto", transcriptRetentionDays: 1 },
      answers: { get_notch_placement: { ok: { hasNotch: true } } },
    });
    await expect.poll(() => checkedIn(view, "Overlay placement")).toBe("Notch");
    const history = view.page.getByRole("combobox", { name: "Transcript history" });
    await expect.poll(() => history.locator("option:checked").textContent()).toBe("1 day");
    await view.page.context().close();
  });

  it("turns Allow into Open Settings once the microphone was asked for and is still undecided", async () => {
    const view = await openSettings({
      answers: {
        get_permission_status: { ok: { mic: "notDetermined", accessibility: false } },
        request_mic_permission: { ok: null },
        open_privacy_settings: { ok: null },
      },
    });
    await view.page.getByRole("button", { name: "Allow microphone access" }).click();
    await view.page.getByRole("region", { name: "Permissions" }).getByRole("button", { name: "Open Settings" }).click();
    await expect.poll(() => callsOf(view, "open_privacy_settings")).toEqual([{ pane: "microphone" }]);
    expect(await callsOf(view, "request_mic_permission")).toEqual([{}]);
    await view.page.context().close();
  });
});
