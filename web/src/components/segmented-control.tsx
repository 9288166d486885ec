import { cx } from "../lib/cx";
import type { Option } from "../lib/ui-settings";

export interface SegmentedControlProps<V> {
  options: readonly Pick<Option<V>, "value" | "label">[];
  value: V;
  onChange(value: V): void;
  disabled?: boolean;
  fullWidth?: boolean;
  "aria-label"?: string;
}

export function SegmentedControl<V>({ options, value, onChange, disabled = false, fullWidth = false, ...aria }: SegmentedControlProps<V>) {
  return (
    <div
      role="radiogroup"
      aria-disabled={disabled || undefined}
      {...aria}
      className={cx(
        "gap-0.5 rounded-md border border-black/8 bg-vx-track p-0.5 dark:border-white/10",
        fullWidth ? "flex w-full" : "inline-flex",
        disabled && "pointer-events-none opacity-45",
      )}
    >
      {options.map((option) => {
        const checked = Object.is(option.value, value);
        return (
          <button
            key={String(option.value)}
            type="button"
            role="radio"
            aria-checked={checked}
            disabled={disabled}
            onClick={() => onChange(option.value)}
            className={cx(
              "whitespace-nowrap rounded-sm px-2 py-1 text-[10px] font-medium",
              fullWidth && "flex-1",
              checked
                ? "bg-white font-semibold text-vx-ink shadow-sm dark:bg-[#3a3336] dark:text-white"
                : "text-vx-text-mut hover:text-vx-text",
            )}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
