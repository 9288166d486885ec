import type { Page } from "playwright-core";
import { expect } from "vitest";
import type { AppSettings } from "../src/lib/settings";
import type { Answer } from "./fake-bridge";
import type { Harness, OpenWindow } from "./harness";

export const SIGNED_IN = {
  kind: "signedIn",
  userId: "u-1",
  email: "ada@example.com",
  name: "Ada",
  username: "ada",
  avatarUrl: null,
};

export const BUILT_IN = { name: "Built-in Microphone", isDefault: true };
export const USB_MIC = { name: "USB Mic", isDefault: false };

export type Answers = Record<string, Answer>;

export interface MainWindowOptions {
  settings?: Partial<AppSettings>;
  answers?: Answers;
  reducedMotion?: "reduce" | "no-preference";
  userAgent?: string;
  deviceScaleFactor?: number;
}

// The main window signed in, with quiet answers for every command its views read at mount.
export function openMainWindow(
  harness: Harness,
  { settings, answers, reducedMotion, userAgent, deviceScaleFactor }: MainWindowOptions = {},
): Promise<OpenWindow> {
  return harness.open({
    label: "main",
    settings,
    reducedMotion,
    userAgent,
    deviceScaleFactor,
    answers: {
      get_auth_status: { ok: SIGNED_IN },
      get_dictation_state: { ok: "idle" },
      get_dev_tools_state: { ok: { available: false, visible: false } },
      get_permission_status: { ok: { mic: "granted", accessibility: true } },
      list_input_devices: { ok: [BUILT_IN, USB_MIC] },
      get_notch_placement: { ok: null },
      ...answers,
    },
  });
}

export async function showView(view: OpenWindow, name: string, title: string): Promise<void> {
  await view.page.getByRole("heading", { level: 1 }).waitFor();
  await view.emit("tray:navigate", name);
  await expect.poll(() => view.page.getByRole("heading", { level: 1 }).textContent()).toBe(title);
}

export async function callsOf(view: OpenWindow, name: string): Promise<Record<string, unknown>[]> {
  return (await view.calls()).filter((call) => call.name === name).map((call) => call.args);
}

export function banner(page: Page) {
  return page.getByRole("alert");
}
