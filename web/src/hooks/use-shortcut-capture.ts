import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import { acceleratorFromKeys } from "../lib/accelerator";
import { defaultSettings } from "../lib/settings";

// The shortcut the app ships with; Escape while recording goes back to it.
export const DEFAULT_SHORTCUT = defaultSettings.shortcut;
const FOCUS_DELAY_MS = 10;

export interface ShortcutCaptureOptions {
  onShortcutChange(accelerator: string): void;
  // Whether a complete chord stays pending when a later key-down makes an incomplete one.
  keepCompleteChord: boolean;
}

export interface ShortcutCapture {
  recording: boolean;
  // The keys held so far, as shown text; empty while nothing was pressed.
  display: string;
  captureRef: RefObject<HTMLDivElement | null>;
  start(): void;
  handlers: {
    onKeyDown(event: KeyboardEvent): void;
    onKeyUp(event: KeyboardEvent): void;
    onBlur(): void;
  };
}

// Records one chord from the keyboard for the shortcut controls: it commits on full release, so a
// chord can be corrected while its modifiers stay held, and every key stays away from the page.
export function useShortcutCapture({ onShortcutChange, keepCompleteChord }: ShortcutCaptureOptions): ShortcutCapture {
  const [recording, setRecording] = useState(false);
  const [display, setDisplay] = useState("");
  const pressed = useRef(new Set<string>());
  const pending = useRef<string | null>(null);
  const captureRef = useRef<HTMLDivElement | null>(null);
  const change = useRef(onShortcutChange);
  change.current = onShortcutChange;

  const reset = () => {
    pressed.current.clear();
    pending.current = null;
    setDisplay("");
  };
  const finish = (accelerator?: string) => {
    reset();
    setRecording(false);
    if (accelerator !== undefined) change.current(accelerator);
  };

  useEffect(() => {
    if (!recording) return;
    const timer = setTimeout(() => captureRef.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [recording]);

  const onKeyDown = (event: KeyboardEvent) => {
    event.preventDefault();
    event.stopPropagation();
    if (event.code === "Escape") return finish(DEFAULT_SHORTCUT);
    if (pressed.current.has(event.code)) return;
    pressed.current.add(event.code);
    const keys = acceleratorFromKeys(pressed.current);
    setDisplay(keys.display);
    if (keys.accelerator !== null || !keepCompleteChord) pending.current = keys.accelerator;
  };

  const onKeyUp = (event: KeyboardEvent) => {
    event.preventDefault();
    event.stopPropagation();
    pressed.current.delete(event.code);
    if (pressed.current.size === 0 && pending.current !== null) finish(pending.current);
  };

  return {
    recording,
    display,
    captureRef,
    start: () => {
      reset();
      setRecording(true);
    },
    handlers: { onKeyDown, onKeyUp, onBlur: () => finish() },
  };
}
