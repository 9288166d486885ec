import { Check, Settings } from "lucide-react";
import { useRef, useState } from "react";
import { MENU_SURFACE_CLASS } from "../../components/menu";
import { Popover } from "../../components/popover";
import { cx } from "../../lib/cx";
import { IconButton } from "./icon-button";
import { MAX_STAT_PICKS, STAT_POOL, togglePick } from "./stat-pool";

export interface StatPickerProps {
  picks: readonly string[];
  onChange(picks: string[]): void;
}

// The "Customize stats" menu; it stays open while the user picks.
export function StatPicker({ picks, onChange }: StatPickerProps) {
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLButtonElement>(null);
  const full = picks.length >= MAX_STAT_PICKS;
  return (
    <>
      <IconButton
        ref={anchor}
        label="Customize stats"
        tooltip={`Choose up to ${MAX_STAT_PICKS} stats to show`}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((shown) => !shown)}
      >
        <Settings aria-hidden />
      </IconButton>
      <Popover
        anchorRef={anchor}
        open={open}
        onClose={() => setOpen(false)}
        side="bottom"
        align="end"
        role="menu"
        aria-label="Customize stats"
        className={cx(MENU_SURFACE_CLASS, "w-56")}
      >
        <p className="px-2.5 pt-1 pb-1.5 text-[10px] font-semibold tracking-wide text-vx-text-mut uppercase">
          Choose up to {MAX_STAT_PICKS}
        </p>
        {STAT_POOL.map((kind) => {
          const picked = picks.includes(kind.key);
          const disabled = !picked && full;
          return (
            <button
              key={kind.key}
              type="button"
              role="menuitemcheckbox"
              aria-checked={picked}
              disabled={disabled}
              onClick={() => onChange(togglePick(picks, kind.key))}
              className={cx(
                "flex w-full items-center gap-2 rounded-[10px] px-2.5 py-2 text-left text-xs text-vx-text hover:bg-black/5 dark:hover:bg-white/8",
                disabled && "opacity-40 hover:bg-transparent dark:hover:bg-transparent",
              )}
            >
              <span className="min-w-0 flex-1 truncate">{kind.label}</span>
              {picked && <Check aria-hidden strokeWidth={3} className="size-3.5 shrink-0" />}
            </button>
          );
        })}
      </Popover>
    </>
  );
}
