import { keyParts } from "../lib/accelerator";
import { cx } from "../lib/cx";

export type KeySize = "sm" | "md" | "lg";

const TEXT_SIZE: Record<KeySize, string> = { sm: "text-[10px]", md: "text-xs", lg: "text-[13px]" };
const GLYPH_SIZE: Record<KeySize, string> = { sm: "text-[11.5px]", md: "text-[13.5px]", lg: "text-[14.5px]" };

export interface KeyComboProps {
  keys: string;
  tone?: "surface" | "onFill";
  size?: KeySize;
  label?: string;
  // Lets the keys break onto further lines where the combination is wider than its place.
  wrap?: boolean;
}

// A shortcut inline, one key per part of a display text such as "Opt + Space" or "Ctrl + K".
export function KeyCombo({ keys, tone = "surface", size = "md", label, wrap = false }: KeyComboProps) {
  return (
    <span
      {...(label === undefined ? { "aria-hidden": true } : { role: "img", "aria-label": label })}
      className={cx(
        "inline-flex items-center gap-px leading-none",
        wrap && "flex-wrap justify-end gap-y-0.5",
        tone === "surface" ? "text-vx-text-mut" : "text-white/60 dark:text-vx-ink/50",
      )}
    >
      {keyParts(keys).map((part, index, parts) => (
        <kbd
          key={index}
          className={cx(
            "font-sans",
            part.glyph ? cx(GLYPH_SIZE[size], "-mr-[1.5px]") : TEXT_SIZE[size],
            // Key names (Ctrl K on Linux) would run together where glyphs sit close.
            !part.glyph && parts[index - 1]?.glyph === false && "ml-[3px]",
          )}
        >
          {part.text}
        </kbd>
      ))}
    </span>
  );
}
