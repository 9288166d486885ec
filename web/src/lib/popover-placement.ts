export type PopoverSide = "bottom" | "top";
export type PopoverAlign = "start" | "end";

export interface AnchorRect {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export interface Size {
  width: number;
  height: number;
}

const EDGE_MARGIN = 8;
const ANCHOR_GAP = 8;

function clamp(value: number, extent: number, viewport: number): number {
  return Math.min(Math.max(value, EDGE_MARGIN), Math.max(EDGE_MARGIN, viewport - extent - EDGE_MARGIN));
}

// Where a popover of `size` goes next to `anchor` inside a `viewport`: on the asked side when it
// fits, flipped when only the other side fits, and always kept inside the window's margins.
export function placePopover(
  anchor: AnchorRect,
  size: Size,
  viewport: Size,
  side: PopoverSide,
  align: PopoverAlign,
): { left: number; top: number } {
  const left = clamp(align === "start" ? anchor.left : anchor.right - size.width, size.width, viewport.width);
  const above = anchor.top - size.height - ANCHOR_GAP;
  const below = anchor.bottom + ANCHOR_GAP;
  const belowFits = below + size.height + EDGE_MARGIN <= viewport.height;
  const aboveFits = above >= EDGE_MARGIN;
  let top = side === "bottom" ? below : above;
  if (side === "bottom" && !belowFits && aboveFits) top = above;
  if (side === "top" && !aboveFits && belowFits) top = below;
  return { left, top: clamp(top, size.height, viewport.height) };
}
