// Changing the dictation shortcut, wherever the user records one.
import { getShortcutRegistration, updateGlobalShortcut } from "../bridge";
import { isRefused } from "./use-shortcut-registration";

export type ShortcutOutcome = { applied: string } | { held: string };

// Registers first and saves second (through `save`): a shortcut the system refuses is never
// stored, and a failure hands the system back `working`, the shortcut that is still stored (the
// refused registration took it away). A refusal answers the keys another program holds; any other
// failure rejects with it.
export async function applyShortcut(
  working: string,
  accelerator: string,
  save: (accelerator: string) => Promise<unknown>,
): Promise<ShortcutOutcome> {
  try {
    await updateGlobalShortcut(accelerator);
  } catch (failure) {
    const registration = await getShortcutRegistration().catch(() => null);
    await updateGlobalShortcut(working).catch(() => {});
    if (isRefused(registration, accelerator)) return { held: accelerator };
    throw failure;
  }
  try {
    await save(accelerator);
  } catch (failure) {
    await updateGlobalShortcut(working).catch(() => {});
    throw failure;
  }
  return { applied: accelerator };
}
