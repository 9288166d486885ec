import { keyParts } from "../lib/accelerator";
import { cx } from "../lib/cx";
import type { KeySize } from "./key-combo";

const CAP: Record<KeySize, string> = {
  sm: "h-6 min-w-6 rounded-[6px] px-1.5",
  md: "h-9 min-w-9 rounded-[8px] px-2",
  lg: "h-12 min-w-12 rounded-[9px] px-3",
};
const GLYPH: Record<KeySize, string> = { sm: "text-[11px]", md: "text-[13.5px]", lg: "text-base" };
const TEXT: Record<KeySize, string> = { sm: "text-[10px]", md: "text-xs", lg: "text-sm" };

// Dark in both themes, like the physical keys they stand for.
const CAP_LOOK =
  "border border-white/8 bg-[#1c1c1e] text-[#d8d8dc] shadow-[inset_0_1px_0_#ffffff12,inset_0_-1px_0_#00000080,0_2px_4px_#0000004d] " +
  "dark:border-white/14 dark:bg-[#2a2a2c] dark:text-[#f2f2f2] dark:shadow-[inset_0_1px_0_#ffffff1a,inset_0_-1px_0_#0000008c,0_2px_4px_#0000008c]";

export interface KeycapsProps {
  label: string;
  size?: KeySize;
  animate?: boolean;
}

export function Keycaps({ label, size = "md", animate = false }: KeycapsProps) {
  return (
    <span className="inline-flex items-center gap-1.5">
      {keyParts(label).map((part, index) => (
        <kbd
          key={index}
          className={cx(
            "inline-flex items-center justify-center font-sans",
            CAP[size],
            CAP_LOOK,
            part.glyph ? cx(GLYPH[size], "font-medium") : cx(TEXT[size], "font-semibold"),
            animate && "animate-keycap-in",
          )}
        >
          {part.text}
        </kbd>
      ))}
    </span>
  );
}
