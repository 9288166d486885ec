import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { AnalyticsCall } from "../src/lib/analytics";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { SIGNED_IN, openMainWindow, showView } from "./main-window-fixture";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const captures = async (view: OpenWindow) =>
  (await view.analytics()).filter((call): call is Extract<AnalyticsCall, { op: "capture" }> => call.op === "capture");
const capturesOf = async (view: OpenWindow, event: string) =>
  (await captures(view)).filter((call) => call.event === event).map((call) => call.properties);

describe("product analytics", () => {
  it("opens the session with the user's choice, the build and the signed-in account, and follows sign-out and sign-in", async () => {
    const view = await openMainWindow(harness, {
      settings: { analyticsEnabled: false },
      answers: {
        get_release_info: { ok: { channel: "beta", hasDevTools: false, forceOnboardingEveryLaunch: false, autoUpdateEnabled: false } },
      },
    });
    await expect.poll(() => view.analytics()).toEqual([
      { op: "init", enabled: false },
      { op: "capture", event: "app_opened", properties: { app_version: "1.4.0", channel: "beta", locale: "en-US" } },
      { op: "identify", userId: "u-1" },
    ]);
    await view.emit("auth:updated", { kind: "signedOut" });
    await view.emit("auth:updated", { ...SIGNED_IN, userId: "u-2" });
    await expect.poll(async () => (await view.analytics()).slice(3)).toEqual([{ op: "reset" }, { op: "identify", userId: "u-2" }]);
    await view.page.context().close();
  });

  it("opens with analytics on, the version unknown and the stable channel when those reads fail", async () => {
    const view = await openMainWindow(harness, {
      answers: { "app:version": { err: "no version" }, get_release_info: { err: "no release info" }, get_auth_status: { err: "locked" } },
    });
    await expect.poll(() => view.analytics()).toEqual([
      { op: "init", enabled: true },
      { op: "capture", event: "app_opened", properties: { app_version: "0.0.0", channel: "stable", locale: "en-US" } },
    ]);
    await view.page.context().close();
  });

  it("records edits of the words with their kind and a coarse count, never the words", async () => {
    const doc = { vocabulary: ["a", "b", "c", "d", "e"], snippets: [], cue: "tarn insert", syncedAt: 0, dirty: false, revision: "w0" };
    const view = await openMainWindow(harness, { answers: { get_words: { ok: doc }, save_words: { ok: doc } } });
    await showView(view, "words", "Words");
    const field = view.page.getByRole("textbox", { name: "Add vocabulary word" });
    await field.pressSequentially("Kubernetes,");
    await expect.poll(() => capturesOf(view, "words_edited")).toEqual([{ kind: "vocabulary", count_bucket: "6-20" }]);

    await view.page.getByRole("button", { name: "New snippet" }).click();
    await view.page.getByRole("textbox", { name: "Name" }).fill("Address");
    await view.page.getByRole("textbox", { name: "Trigger" }).fill("my address");
    await view.page.getByRole("textbox", { name: "Expansion" }).fill("1 Main St");
    await view.page.getByRole("button", { name: "Save snippet" }).click();
    await expect.poll(async () => (await capturesOf(view, "words_edited")).at(-1)).toEqual({ kind: "snippet", count_bucket: "1-5" });
    await view.page.context().close();
  });

  it("records turning analytics off before opting out, and opts in before recording it turned on", async () => {
    const view = await openMainWindow(harness, { answers: { save_settings_cmd: { ok: null } } });
    await showView(view, "settings", "Settings");
    await expect.poll(async () => (await view.analytics()).length).toBeGreaterThan(0);
    const before = (await view.analytics()).length;
    const toggle = view.page.getByRole("switch", { name: "Share usage analytics" });
    await toggle.click();
    await expect.poll(() => toggle.getAttribute("aria-checked")).toBe("false");
    await toggle.click();
    await expect.poll(async () => (await view.analytics()).slice(before)).toEqual([
      { op: "capture", event: "analytics_toggled", properties: { enabled: false } },
      { op: "opt_out" },
      { op: "opt_in" },
      { op: "capture", event: "analytics_toggled", properties: { enabled: true } },
    ]);
    await view.page.context().close();
  });

  it.each([
    { permissions: { ok: { mic: "granted", accessibility: false } }, granted: { granted_mic: true, granted_accessibility: false } },
    { permissions: { ok: { mic: "denied", accessibility: true } }, granted: { granted_mic: false, granted_accessibility: true } },
    { permissions: { err: "unreadable" }, granted: { granted_mic: false, granted_accessibility: false } },
  ])("reports the finished setup once with what was granted: $granted", async ({ permissions, granted }) => {
    const view = await harness.open({
      label: "onboarding",
      settings: { analyticsEnabled: false },
      answers: {
        get_onboarding_state: { ok: { completed: false, step: "done" } },
        get_auth_status: { ok: SIGNED_IN },
        get_permission_status: permissions,
        get_dev_tools_state: { ok: { available: false, visible: false } },
        set_onboarding_step: { ok: null },
      },
    });
    await view.page.getByRole("heading", { level: 1, name: "You’re all set" }).waitFor();
    await expect.poll(() => view.analytics()).toEqual([
      { op: "init", enabled: false },
      { op: "capture", event: "onboarding_completed", properties: granted },
    ]);
    await view.page.context().close();
  });
});
