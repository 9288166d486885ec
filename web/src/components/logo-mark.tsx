import { cx } from "../lib/cx";

export const LOGO_VIEW_BOX = "0 0 464 302";

// A ribbon of two sound waves, one closed outline.
const OUTLINE =
  "M24 168C40 84 112 52 168 92C204 118 214 176 252 196C290 216 332 178 352 128C372 78 412 60 440 88" +
  "L440 150C420 128 392 136 378 176C354 244 290 270 236 244C188 220 176 158 142 140C106 120 62 150 52 214Z";

export function LogoPath({ color = "currentColor" }: { color?: string }) {
  return <path d={OUTLINE} fill={color} stroke={color} strokeWidth={5} strokeLinejoin="round" />;
}

export function LogoMark({ className }: { className?: string }) {
  return (
    <svg viewBox={LOGO_VIEW_BOX} aria-hidden className={cx("h-[17px] w-[27px]", className)}>
      <LogoPath />
    </svg>
  );
}
