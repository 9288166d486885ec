import { expect } from "vitest";
import { defaultSettings } from "../src/lib/settings";
import type { OpenWindow } from "./harness";
import { callsOf } from "./main-window-fixture";

// Word for word what the native side answers to a save built on an older revision.
export const STALE_SETTINGS = "The settings changed since they were read";

// The settings as a window first reads them in the tests below.
export const BEFORE_THE_TERMS = { vocabulary: ["Helm"] };

// Plays terms joining the words (from the review panel, a sync) while a page changes one setting
// through `change`: one after the page drew its settings, one between the page's read for the save
// and the save, which the native side then refuses as stale. Answers the save that was taken,
// having checked that it carries both terms on the newest revision.
export async function changeWhileTermsJoin(view: OpenWindow, change: () => Promise<void>): Promise<Record<string, unknown>> {
  await view.answer("get_settings", { ok: { ...defaultSettings, vocabulary: ["Helm", "Kubernetes"], revision: "r1" } });
  await view.hold("save_settings_cmd");
  await change();
  const saves = async () => (await callsOf(view, "save_settings_cmd")).map((args) => args.settings as Record<string, unknown>);
  await expect.poll(async () => (await saves()).length).toBe(1);
  expect((await saves())[0]).toMatchObject({ vocabulary: ["Helm", "Kubernetes"], revision: "r1" });

  await view.answer("get_settings", { ok: { ...defaultSettings, vocabulary: ["Helm", "Kubernetes", "Zig"], revision: "r2" } });
  await view.release("save_settings_cmd", { err: STALE_SETTINGS });
  await view.release("save_settings_cmd", { ok: null });
  const taken = (await saves())[1]!;
  expect(taken).toMatchObject({ vocabulary: ["Helm", "Kubernetes", "Zig"], revision: "r2" });
  expect(await saves()).toHaveLength(2);
  return taken;
}
