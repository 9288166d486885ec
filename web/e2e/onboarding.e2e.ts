import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Answer } from "./fake-bridge";
import { BEFORE_THE_TERMS, changeWhileTermsJoin } from "./fresh-change-fixture";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { DEMO_OUTPUTS } from "../src/lib/ui-settings";
import { SIGNED_IN, callsOf } from "./main-window-fixture";
import { pinClock } from "./pinned-clock";
import { recordControlK } from "./shortcut-recorder";
import { MAC_USER_AGENT } from "../src/test-support/user-agents";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const SIGNED_OUT = { kind: "signedOut" };

interface WizardOptions {
  step: string | null;
  settings?: Record<string, unknown>;
  auth?: unknown;
  permissions?: { mic: string; accessibility: boolean };
  answers?: Record<string, Answer>;
  userAgent?: string;
}

function openWizard({ step, settings, auth = SIGNED_OUT, permissions = { mic: "granted", accessibility: true }, answers, userAgent }: WizardOptions) {
  return harness.open({
    label: "onboarding",
    userAgent,
    settings: { shortcut: "Alt+Space", ...settings },
    answers: {
      get_onboarding_state: { ok: { completed: false, step } },
      get_auth_status: { ok: auth },
      take_auth_error: { ok: null },
      get_dev_tools_state: { ok: { available: false, visible: false } },
      get_dictation_state: { ok: "idle" },
      get_permission_status: { ok: permissions },
      get_notch_placement: { ok: null },
      set_onboarding_step: { ok: null },
      ensure_anonymous_session: { ok: null },
      finish_onboarding: { ok: null },
      save_settings_cmd: { ok: null },
      update_global_shortcut: { ok: null },
      ...answers,
    },
  });
}

const heading = (view: OpenWindow, name: string) => view.page.getByRole("heading", { level: 1, name }).waitFor();
const savedSteps = async (view: OpenWindow) => (await callsOf(view, "set_onboarding_step")).map((args) => args.step);

describe("setup wizard", () => {
  it.each([
    { stored: "overlay", auth: SIGNED_OUT, title: "Where should it live?", saved: [], back: true },
    { stored: "finished-somehow", auth: SIGNED_OUT, title: "Say more, type less", saved: ["welcome-signin"], back: false },
    { stored: null, auth: SIGNED_IN, title: "Two quick permissions", saved: ["permissions"], back: false },
    { stored: "welcome-signin", auth: SIGNED_IN, title: "Two quick permissions", saved: ["permissions"], back: false },
  ])("resumes a stored step $stored ($auth.kind) at $title", async ({ stored, auth, title, saved, back }) => {
    const view = await openWizard({ step: stored, auth });
    await heading(view, title);
    await expect.poll(() => savedSteps(view)).toEqual(saved);
    expect(await view.page.getByRole("button", { name: "Go back" }).count()).toBe(back ? 1 : 0);
    expect(await view.page.getByRole("progressbar").getAttribute("aria-label")).toMatch(/^Step \d of 8$/);
    await view.page.context().close();
  });

  it("goes on from the permissions only when both are granted", async () => {
    const view = await openWizard({
      step: "permissions",
      permissions: { mic: "granted", accessibility: false },
      answers: { request_accessibility: { ok: null }, open_privacy_settings: { ok: null } },
    });
    await heading(view, "Two quick permissions");
    const proceed = view.page.getByRole("button", { name: "Continue" });
    await view.page.getByText("Allowed").waitFor();
    expect(await proceed.isDisabled()).toBe(true);

    await view.page.getByRole("button", { name: "Allow accessibility access" }).click();
    await view.page.getByRole("button", { name: "Open Settings" }).click();
    await expect.poll(() => callsOf(view, "open_privacy_settings")).toEqual([{ pane: "accessibility" }]);
    expect(await proceed.isDisabled()).toBe(true);

    await view.answer("get_permission_status", { ok: { mic: "granted", accessibility: true } });
    await expect.poll(() => proceed.isEnabled()).toBe(true);
    await proceed.click();
    await heading(view, "Your dictation shortcut");
    expect(await savedSteps(view)).toEqual(["shortcut"]);
    await view.page.context().close();
  });

  it("says so when the desktop has no settings to open", async () => {
    const view = await openWizard({
      step: "permissions",
      permissions: { mic: "granted", accessibility: false },
      answers: {
        request_accessibility: { ok: null },
        open_privacy_settings: { err: "This desktop has no input settings to open" },
      },
    });
    await heading(view, "Two quick permissions");
    await view.page.getByRole("button", { name: "Allow accessibility access" }).click();
    await view.page.getByRole("button", { name: "Open Settings" }).click();
    await expect
      .poll(() => view.page.getByRole("status").filter({ hasText: "This desktop has no input settings to open" }).count())
      .toBe(1);
    await view.page.context().close();
  });

  it.each([
    {
      desktop: "Linux",
      userAgent: undefined,
      overlay: "This display has no notch, so TarnWick will float at the bottom of the screen.",
      microphone: "No prompt? Open your desktop's sound settings and check that your microphone is on.",
    },
    {
      desktop: "a Mac",
      userAgent: MAC_USER_AGENT,
      overlay: "This Mac has no notch, so TarnWick will float above the Dock.",
      microphone: "No prompt? Turn on TarnWick in System Settings → Privacy & Security → Microphone.",
    },
  ])("names the places of $desktop in its notes", async ({ userAgent, overlay, microphone }) => {
    const view = await openWizard({
      step: "permissions",
      auth: SIGNED_IN,
      permissions: { mic: "notDetermined", accessibility: true },
      answers: { request_mic_permission: { ok: null } },
      userAgent,
    });
    await heading(view, "Two quick permissions");
    await view.page.getByRole("button", { name: "Allow microphone access" }).click();
    await view.page.getByText(microphone).waitFor();
    await view.page.context().close();

    const overlayStep = await openWizard({ step: "overlay", userAgent });
    await overlayStep.page.getByText(overlay).waitFor();
    await overlayStep.page.context().close();
  });

  it("saves the overlay and delivery choices as they are made", async () => {
    const view = await openWizard({ step: "overlay" });
    const placement = view.page.getByRole("radiogroup", { name: "Recording overlay placement" });
    await view.page.getByText("This display has no notch, so TarnWick will float at the bottom of the screen.").waitFor();
    expect(await placement.locator('[aria-checked="true"]').getAttribute("aria-label")).toBe("Floating");
    expect(await placement.getByRole("radio", { name: "Notch" }).getAttribute("aria-disabled")).toBe("true");
    // On its caption: a click on the overlay inside the preview pauses the preview instead.
    await placement.getByRole("radio", { name: "Floating" }).getByText("Floating").click();
    await expect.poll(async () => (await callsOf(view, "save_settings_cmd")).length).toBe(1);

    await view.page.getByRole("button", { name: "Continue" }).click();
    await heading(view, "How should it land?");
    await view.page.getByRole("radio", { name: "Auto-paste" }).click();
    await expect.poll(async () => (await callsOf(view, "save_settings_cmd")).length).toBe(2);
    const saved = (await callsOf(view, "save_settings_cmd")).map((args) => args.settings as Record<string, unknown>);
    expect(saved[0]).toMatchObject({ overlayPlacement: "floating" });
    expect(saved[1]).toMatchObject({ autoPaste: true });
    expect(await savedSteps(view)).toEqual(["delivery"]);
    await view.page.context().close();
  });

  it("practises on the review card: a tone chosen while a translation waits lands in the translated text", async () => {
    const view = await openWizard({ step: "delivery" });
    await pinClock(view);
    await heading(view, "How should it land?");
    await view.page.getByRole("radio", { name: "Preview first" }).click();
    const card = view.page.getByRole("region", { name: "Review transcript" });
    const text = card.getByRole("textbox", { name: "Transcript text" });
    const translate = card.getByRole("button", { name: "Translate transcript" });
    const tone = card.getByRole("button", { name: "Change tone" });
    await expect.poll(() => text.getAttribute("readonly")).toBeNull();

    await translate.click();
    await card.getByRole("menuitemradio", { name: "Japanese" }).click();
    expect(await translate.isDisabled()).toBe(true);
    await view.page.clock.runFor(200);
    await tone.click();
    await card.getByRole("menuitemradio", { name: "Professional" }).click();
    expect(await tone.isDisabled()).toBe(true);

    await view.page.clock.runFor(300);
    await expect.poll(() => translate.textContent()).toBe("Japanese");
    await view.page.clock.runFor(200);
    await expect.poll(() => text.inputValue()).toBe(DEMO_OUTPUTS.professional.ja);
    expect(await translate.textContent()).toBe("Japanese");

    await translate.click();
    await card.getByRole("menuitemradio", { name: "Original" }).click();
    expect(await text.inputValue()).toBe(DEMO_OUTPUTS.professional.en);
    await view.page.context().close();
  });

  it("stores a shortcut only after the system took it", async () => {
    const view = await openWizard({ step: "shortcut" });
    await recordControlK(view);
    await view.page.getByRole("button", { name: "Change shortcut (Ctrl + K)" }).waitFor();
    expect(await callsOf(view, "update_global_shortcut")).toEqual([{ shortcut: "Control+K" }]);
    expect((await callsOf(view, "save_settings_cmd")).map((args) => (args.settings as { shortcut: string }).shortcut)).toEqual(["Control+K"]);
    await view.page.context().close();
  });

  it("leaves the settings alone when the system refuses the shortcut", async () => {
    const view = await openWizard({ step: "shortcut", answers: { update_global_shortcut: { err: "Shortcut already in use" } } });
    await recordControlK(view);
    await view.page.getByRole("alert").getByText("Shortcut already in use").waitFor();
    expect(await callsOf(view, "save_settings_cmd")).toEqual([]);
    expect(await view.page.getByRole("button", { name: "Change shortcut (Alt + Space)" }).count()).toBe(1);
    await view.page.context().close();
  });

  it("gives the old shortcut back to the system when the save is refused", async () => {
    const view = await openWizard({ step: "shortcut", answers: { save_settings_cmd: { err: "Settings file is read-only" } } });
    await recordControlK(view);
    await view.page.getByRole("alert").getByText("Settings file is read-only").waitFor();
    expect(await callsOf(view, "update_global_shortcut")).toEqual([{ shortcut: "Control+K" }, { shortcut: "Alt+Space" }]);
    expect(await view.page.getByRole("button", { name: "Change shortcut (Alt + Space)" }).count()).toBe(1);
    await view.page.context().close();
  });

  const choosers: [string, string, (view: OpenWindow) => Promise<void>, Record<string, unknown>][] = [
    ["shortcut", "Change shortcut (Alt + Space)", recordControlK, { shortcut: "Control+K" }],
    [
      "overlay",
      "Floating",
      (view) => view.page.getByRole("radiogroup", { name: "Recording overlay placement" }).getByRole("radio", { name: "Floating" }).getByText("Floating").click(),
      { overlayPlacement: "floating" },
    ],
    ["delivery", "Auto-paste", (view) => view.page.getByRole("radio", { name: "Auto-paste" }).click(), { autoPaste: true }],
  ];

  it.each(choosers)("keeps a term that joined the words while the %s step saved its choice", async (step, control, choose, change) => {
    const view = await openWizard({ step, settings: BEFORE_THE_TERMS });
    await view.page.getByRole(step === "shortcut" ? "button" : "radio", { name: control }).first().waitFor();
    const saved = await changeWhileTermsJoin(view, () => choose(view));
    expect(saved).toMatchObject(change);
    await view.page.context().close();
  });

  it("offers no shortcut to record when the settings cannot be read, and says why", async () => {
    const view = await openWizard({ step: "shortcut", answers: { get_settings: { err: "Failed to open settings store: locked" } } });
    await view.page.getByRole("alert").getByText("Failed to open settings store: locked").waitFor();
    expect(await view.page.getByRole("button", { name: /^Change shortcut/ }).count()).toBe(0);
    expect(await view.page.getByRole("button", { name: "Continue" }).isEnabled()).toBe(true);
    expect(await callsOf(view, "save_settings_cmd")).toEqual([]);
    await view.page.context().close();
  });

  it("shows why a choice was not saved when the settings cannot be read", async () => {
    const view = await openWizard({ step: "delivery", answers: { get_settings: { err: "Failed to open settings store: locked" } } });
    await view.page.getByRole("radio", { name: "Auto-paste" }).click();
    await view.page.getByRole("alert").getByText("Failed to open settings store: locked").waitFor();
    expect(await callsOf(view, "save_settings_cmd")).toEqual([]);
    await view.page.context().close();
  });

  it("takes a practice dictation from the wizard's own event", async () => {
    const view = await openWizard({ step: "demo-threads" });
    await view.page.getByText("Reply in").waitFor();
    await expect.poll(() => callsOf(view, "ensure_anonymous_session")).toEqual([{ force: false }]);
    await view.page.getByRole("button", { name: "Click here first" }).click();
    await view.emit("dictation:state", { state: "listening" });
    await view.page.getByText("again to finish.").waitFor();
    await view.emit("onboarding:transcript", { text: "  Short and sweet.  " });
    await expect.poll(() => view.page.getByRole("textbox", { name: "Reply to @tarnwick" }).inputValue()).toBe("Short and sweet.");
    await view.page.getByText("Still sounds like you").waitFor();
    await view.page.getByRole("button", { name: "Continue" }).click();
    await view.page.getByText("Say a list,").waitFor();
    expect(await savedSteps(view)).toEqual(["demo-notion"]);
    await view.page.context().close();
  });

  it.each([
    { name: "a skipped practice", start: "demo-notion", accessibility: true, pending: "1" },
    { name: "no Accessibility", start: "done", accessibility: false, pending: "1" },
    { name: "everything done", start: "done", accessibility: true, pending: null },
  ])("marks setup pending after $name and finishes", async ({ start, accessibility, pending }) => {
    const view = await openWizard({ step: start, permissions: { mic: "granted", accessibility } });
    await view.page.evaluate(() => localStorage.setItem("vx.onboardingSetupPending", "stale"));
    if (start === "demo-notion") await view.page.getByRole("button", { name: "Skip this app" }).click();
    await heading(view, "You’re all set");
    await view.page.getByRole("button", { name: "Done" }).click();
    await expect.poll(() => callsOf(view, "finish_onboarding")).toEqual([{ openSettings: false }]);
    expect(await view.page.evaluate(() => localStorage.getItem("vx.onboardingSetupPending"))).toBe(pending);
    await view.page.context().close();
  });
});
