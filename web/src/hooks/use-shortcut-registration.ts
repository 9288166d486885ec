import { useCallback, useEffect, useRef, useState } from "react";
import { EVENTS, type ShortcutRegistration, getShortcutRegistration, useShellEvent } from "../bridge";
import { formatAccelerator } from "../lib/accelerator";

// What the desktop made of the dictation shortcut, read at mount and again whenever the native
// side says the settings (the shortcut's registration among them) changed. Null until known, and
// when it cannot be read: a page then shows the shortcut as it did before, without a warning.
export function useShortcutRegistration(): { registration: ShortcutRegistration | null; reload(): Promise<void> } {
  const [registration, setRegistration] = useState<ShortcutRegistration | null>(null);
  const latest = useRef(0);
  const mounted = useRef(false);
  const reload = useCallback(async () => {
    const asked = ++latest.current;
    const answer = await getShortcutRegistration().catch(() => null);
    // An older answer arriving late must not hide a newer one.
    if (mounted.current && asked === latest.current) setRegistration(answer);
  }, []);
  useEffect(() => {
    mounted.current = true;
    void reload();
    return () => {
      mounted.current = false;
    };
  }, [reload]);
  useShellEvent(EVENTS.settingsUpdated, () => void reload());
  return { registration, reload };
}

// Whether the desktop refused `shortcut` as the dictation shortcut (another program holds it).
export function isRefused(registration: ShortcutRegistration | null, shortcut: string | null): boolean {
  if (registration?.error == null || registration.shortcut == null || shortcut === null) return false;
  return registration.shortcut === shortcut.trim();
}

export function heldShortcutMessage(shortcut: string): string {
  return `Another program is using ${formatAccelerator(shortcut)}. Choose other keys.`;
}
