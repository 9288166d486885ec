import { useShortcutCapture } from "../hooks/use-shortcut-capture";
import { formatAccelerator } from "../lib/accelerator";
import { cx } from "../lib/cx";
import { KeyCombo } from "./key-combo";

const FRAME =
  "inline-flex h-9 min-w-36 items-center justify-center rounded-[10px] border bg-vx-card px-3 text-xs text-vx-text-mut";

export interface ShortcutRecorderProps {
  shortcut: string;
  onShortcutChange(accelerator: string): void;
}

export function ShortcutRecorder({ shortcut, onShortcutChange }: ShortcutRecorderProps) {
  const capture = useShortcutCapture({ onShortcutChange, keepCompleteChord: true });

  if (!capture.recording) {
    const shown = shortcut ? formatAccelerator(shortcut) : "Click to set";
    return (
      <button
        type="button"
        aria-label={`Change shortcut (${shown})`}
        onClick={capture.start}
        className={cx(FRAME, "border-black/8 hover:border-black/20 dark:border-white/10 dark:hover:border-white/25")}
      >
        {shortcut ? <KeyCombo keys={shown} /> : shown}
      </button>
    );
  }
  return (
    <div
      ref={capture.captureRef}
      role="textbox"
      aria-label="Press keys to record shortcut"
      tabIndex={0}
      {...capture.handlers}
      className={cx(FRAME, "vx-focus-quiet border-black/30 outline-none dark:border-white/30")}
    >
      {capture.display ? <KeyCombo keys={capture.display} /> : "Press a modifier, then a key"}
    </div>
  );
}
