import { Check, ChevronDown } from "lucide-react";
import type { ComponentProps, ReactNode } from "react";
import { cx } from "../lib/cx";

// The look of a menu's popover surface.
export const MENU_SURFACE_CLASS =
  "rounded-[18px] border border-black/6 bg-vx-card p-1.5 shadow-2xl dark:border-white/8";

export interface MenuTriggerProps extends ComponentProps<"button"> {
  open: boolean;
  children: ReactNode;
}

// Stays clickable inside a draggable title area.
export function MenuTrigger({ open, children, className, type = "button", ...props }: MenuTriggerProps) {
  return (
    <button
      type={type}
      aria-haspopup="menu"
      aria-expanded={open}
      className={cx(
        "vx-no-drag inline-flex items-center gap-1.5 rounded-[14px] bg-black/5 px-3 py-2 text-[13px] font-semibold text-vx-text hover:bg-black/8",
        "dark:bg-white/8 dark:hover:bg-white/11 disabled:opacity-40",
        open && "bg-black/10 hover:bg-black/10 dark:bg-white/14 dark:hover:bg-white/14",
        className,
      )}
      {...props}
    >
      {children}
      <ChevronDown
        aria-hidden
        className={cx("size-3.5 text-vx-text-mut motion-safe:transition-transform motion-safe:duration-150", open && "rotate-180")}
      />
    </button>
  );
}

export interface MenuItemProps extends ComponentProps<"button"> {
  active?: boolean;
  children: ReactNode;
}

export function MenuItem({ active = false, children, className, type = "button", ...props }: MenuItemProps) {
  return (
    <button
      type={type}
      role="menuitem"
      className={cx(
        "flex w-full items-center gap-2 rounded-[10px] px-2.5 py-2 text-left text-xs text-vx-text hover:bg-black/5 dark:hover:bg-white/8",
        active && "bg-black/5 dark:bg-white/7",
        className,
      )}
      {...props}
    >
      <span className="min-w-0 flex-1 truncate">{children}</span>
      {active && <Check aria-hidden strokeWidth={3} className="size-3.5 shrink-0" />}
    </button>
  );
}
