import { describe, expect, it } from "vitest";
import { placePopover, type PopoverAlign, type PopoverSide } from "./popover-placement";

const VIEWPORT = { width: 800, height: 600 };
const SIZE = { width: 200, height: 120 };
const anchorAt = (left: number, top: number) => ({ left, top, right: left + 80, bottom: top + 30 });

describe("placePopover", () => {
  it.each<[string, ReturnType<typeof anchorAt>, PopoverSide, PopoverAlign, { left: number; top: number }]>([
    ["below, from the anchor's left edge", anchorAt(100, 100), "bottom", "start", { left: 100, top: 138 }],
    ["ending at the anchor's right edge", anchorAt(300, 100), "bottom", "end", { left: 180, top: 138 }],
    ["moved left to stay 8 px inside the right edge", anchorAt(700, 100), "bottom", "start", { left: 592, top: 138 }],
    ["moved right to stay 8 px inside the left edge", anchorAt(20, 100), "bottom", "end", { left: 8, top: 138 }],
    ["above when there is no room below", anchorAt(100, 500), "bottom", "start", { left: 100, top: 372 }],
    ["above on side top", anchorAt(100, 300), "top", "start", { left: 100, top: 172 }],
    ["below when side top has no room", anchorAt(100, 40), "top", "start", { left: 100, top: 78 }],
    ["clamped inside when neither side fits", { left: 100, top: 60, right: 180, bottom: 560 }, "bottom", "start", { left: 100, top: 472 }],
  ])("places it %s", (_, anchor, side, align, expected) => {
    expect(placePopover(anchor, SIZE, VIEWPORT, side, align)).toEqual(expected);
  });

  it("keeps an 8 px margin even when the popover is wider than the window", () => {
    expect(placePopover(anchorAt(100, 100), { width: 900, height: 700 }, VIEWPORT, "bottom", "start")).toEqual({ left: 8, top: 8 });
  });
});
