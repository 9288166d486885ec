import { Check, Square, VolumeX, WifiOff, type LucideIcon } from "lucide-react";
import { cx } from "../../lib/cx";
import { statusSentence, type DisplayStatus } from "./transcript-status";

interface ChipLook {
  label: string;
  icon: LucideIcon;
  // Tinted background and text, light and dark.
  colours: string;
}

const EMERALD = "bg-emerald-500/10 text-emerald-700 dark:bg-emerald-400/15 dark:text-emerald-200";
const RED = "bg-red-500/10 text-red-700 dark:bg-red-400/15 dark:text-red-200";
const VIOLET = "bg-violet-500/10 text-violet-700 dark:bg-violet-400/15 dark:text-violet-200";
const AMBER = "bg-amber-500/10 text-amber-700 dark:bg-amber-400/15 dark:text-amber-200";

const SAVED: ChipLook = { label: "Stopped — saved", icon: Square, colours: VIOLET };
const NO_SPEECH_STOP: ChipLook = { label: "Stopped — no speech", icon: Square, colours: VIOLET };

const CHIPS: Readonly<Record<DisplayStatus, ChipLook>> = {
  complete: { label: "Success", icon: Check, colours: EMERALD },
  failed: { label: "Network error", icon: WifiOff, colours: RED },
  stopped: SAVED,
  stopped_cleaned: SAVED,
  stopped_inactive: NO_SPEECH_STOP,
  stopped_inactive_cleaned: NO_SPEECH_STOP,
  no_speech: { label: "No speech", icon: VolumeX, colours: AMBER },
};

// A display status as a small coloured label; any other word as its sentence in plain text.
export function StatusChip({ status }: { status: string }) {
  const look = Object.hasOwn(CHIPS, status) ? CHIPS[status as DisplayStatus] : undefined;
  if (!look) {
    const sentence = statusSentence(status);
    return sentence === null ? null : <span className="text-[11px] text-vx-text-mut">{sentence}</span>;
  }
  const Icon = look.icon;
  const filled = status.startsWith("stopped");
  return (
    <span className={cx("inline-flex h-5 items-center gap-1 rounded-full px-2 text-[11px] font-medium", look.colours)}>
      <Icon aria-hidden className={cx("size-2.5", filled && "fill-current")} strokeWidth={filled ? 2 : 3} />
      {look.label}
    </span>
  );
}
