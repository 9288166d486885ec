import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { acceleratorFromKeys, formatAccelerator } from "../lib/accelerator";
import { cx } from "../lib/use-dark-mode";
import { KeyCombo } from "./key-combo";

// The shortcut the app ships with; Escape while recording goes back to it.
const DEFAULT_SHORTCUT = "Alt+Space";
const FOCUS_DELAY_MS = 10;

const FRAME =
  "inline-flex h-9 min-w-36 items-center justify-center rounded-[10px] border bg-vx-card px-3 text-xs text-vx-text-mut";

export interface ShortcutRecorderProps {
  shortcut: string;
  onShortcutChange(accelerator: string): void;
}

export function ShortcutRecorder({ shortcut, onShortcutChange }: ShortcutRecorderProps) {
  const [recording, setRecording] = useState(false);
  const [display, setDisplay] = useState("");
  const pressed = useRef(new Set<string>());
  const pending = useRef<string | null>(null);
  const capture = useRef<HTMLDivElement | null>(null);

  const reset = () => {
    pressed.current.clear();
    pending.current = null;
    setDisplay("");
  };
  const start = () => {
    reset();
    setRecording(true);
  };
  const finish = (accelerator?: string) => {
    reset();
    setRecording(false);
    if (accelerator !== undefined) onShortcutChange(accelerator);
  };

  useEffect(() => {
    if (!recording) return;
    const timer = setTimeout(() => capture.current?.focus(), FOCUS_DELAY_MS);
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
    if (keys.accelerator !== null) pending.current = keys.accelerator;
  };

  // Commits on full release, so a chord can be corrected while its modifiers stay held.
  const onKeyUp = (event: KeyboardEvent) => {
    event.preventDefault();
    event.stopPropagation();
    pressed.current.delete(event.code);
    if (pressed.current.size === 0 && pending.current !== null) finish(pending.current);
  };

  if (!recording) {
    const shown = shortcut ? formatAccelerator(shortcut) : "Click to set";
    return (
      <button
        type="button"
        aria-label={`Change shortcut (${shown})`}
        onClick={start}
        className={cx(FRAME, "border-black/8 hover:border-black/20 dark:border-white/10 dark:hover:border-white/25")}
      >
        {shortcut ? <KeyCombo keys={shown} /> : shown}
      </button>
    );
  }
  return (
    <div
      ref={capture}
      role="textbox"
      aria-label="Press keys to record shortcut"
      tabIndex={0}
      onKeyDown={onKeyDown}
      onKeyUp={onKeyUp}
      onBlur={() => finish()}
      className={cx(FRAME, "vx-focus-quiet border-black/30 outline-none dark:border-white/30")}
    >
      {display ? <KeyCombo keys={display} /> : "Press a modifier, then a key"}
    </div>
  );
}
