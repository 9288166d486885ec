import { expect } from "vitest";
import { formatAccelerator } from "../src/lib/accelerator";
import type { OpenWindow } from "./harness";

// Records Control+K in the page's shortcut recorder, opened from the button that names `from`.
export async function recordControlK(view: OpenWindow, from = "Alt+Space") {
  await view.page.getByRole("button", { name: `Change shortcut (${formatAccelerator(from)})` }).click();
  await view.page.getByRole("textbox", { name: "Press keys to record shortcut" }).waitFor();
  await expect.poll(() => view.page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Press keys to record shortcut");
  await view.page.keyboard.down("Control");
  await view.page.keyboard.down("KeyK");
  await view.page.keyboard.up("KeyK");
  await view.page.keyboard.up("Control");
}
