import type { ComponentProps } from "react";
import { cx } from "../../lib/cx";

export interface IconButtonProps extends Omit<ComponentProps<"button">, "aria-label"> {
  label: string;
  tooltip?: string;
}

// A bare 24 px button around one icon, for the views' small actions.
export function IconButton({ label, tooltip, className, type = "button", children, ...props }: IconButtonProps) {
  return (
    <button
      type={type}
      aria-label={label}
      title={tooltip}
      className={cx(
        "vx-no-drag inline-flex size-6 shrink-0 items-center justify-center text-vx-text-mut hover:text-vx-text disabled:opacity-40",
        "motion-safe:transition-transform motion-safe:enabled:hover:scale-105 [&_svg]:size-4",
        className,
      )}
      {...props}
    >
      {children}
    </button>
  );
}
