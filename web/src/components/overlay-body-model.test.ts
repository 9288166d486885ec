import { describe, expect, it } from "vitest";
import {
  appendWaveformLevel,
  isCancelAwake,
  isSlideToStop,
  notchFallbackNotice,
  notchInteractiveSize,
  notchShape,
  notchStatusText,
  overlayUiState,
  shouldUpdateWaveformLevel,
} from "./overlay-body-model";
import { clampToWorkArea } from "../pages/notch/notch-overlay-position";

describe("overlayUiState", () => {
  it.each([
    ["listening", "recording"],
    ["paused", "recording"],
    ["transcribing", "transcribing"],
    ["cleaning", "transcribing"],
    ["pasting", "transcribing"],
    ["idle", "idle"],
    ["starting", "idle"],
    ["pasted", "idle"],
    ["error", "idle"],
  ])("%s shows as %s", (phase, state) => {
    expect(overlayUiState(phase)).toBe(state);
  });
});

describe("notchShape", () => {
  it.each([
    ["a 200 x 32 notch collapsed", { notchWidth: 200, notchHeight: 32 }, false, false, [200, 32, 6, 14], [212, 32]],
    ["a 200 x 32 notch expanded", { notchWidth: 200, notchHeight: 32 }, true, false, [200, 76, 22, 24], [244, 76]],
    ["a narrow notch expanded", { notchWidth: 150, notchHeight: 32 }, true, false, [187, 76, 22, 24], [231, 76]],
    ["previews' extra height", { notchWidth: 200, notchHeight: 32 }, true, true, [200, 126, 22, 24], [244, 126]],
    ["no placement", null, false, false, [200, 37, 6, 14], [212, 37]],
    ["the occluded top standing in", { notchWidth: 180, occludedTop: 24 }, false, false, [180, 24, 6, 14], [192, 24]],
    ["zeros kept", { notchWidth: 0, notchHeight: 0 }, false, false, [0, 0, 6, 14], [12, 0]],
  ] as const)("%s", (_, placement, expanded, extra, [width, height, topRadius, bottomRadius], [iw, ih]) => {
    const shape = notchShape(placement, expanded, extra);
    expect(shape).toEqual({ width, height, topRadius, bottomRadius });
    expect(notchInteractiveSize(shape)).toEqual({ width: iw, height: ih });
  });
});

describe("status and notices", () => {
  it.each([
    ["recording", false, "Listening"],
    ["recording", true, "Paused"],
    ["transcribing", false, "Transcribing"],
    ["copied", false, "Copied to clipboard"],
    ["idle", false, ""],
  ] as const)("%s (paused %s) reads %j", (state, paused, text) => {
    expect(notchStatusText(state, paused)).toBe(text);
  });

  it.each([
    ["recording", "USB Mic", "USB Mic is unavailable. Using the system default."],
    ["transcribing", "USB Mic", "USB Mic is unavailable. Using the system default."],
    ["copied", "USB Mic", null],
    ["idle", "USB Mic", null],
    ["recording", null, null],
  ] as const)("a fallback while %s to %s gives %j", (state, device, notice) => {
    expect(notchFallbackNotice(state, device)).toBe(notice);
  });
});

describe("level meter", () => {
  it("drops the oldest level for the newest", () => {
    expect(appendWaveformLevel([0.1, 0.2, 0.3], 0.9)).toEqual([0.2, 0.3, 0.9]);
  });

  it.each([
    [null, 0, true],
    [1_000, 1_065, false],
    [1_000, 1_066, true],
  ])("last sample at %s, now %s: accepted %s", (last, now, accepted) => {
    expect(shouldUpdateWaveformLevel(last, now)).toBe(accepted);
  });
});

describe("knob thresholds", () => {
  it.each([
    [12, false],
    [12.79, false],
    [12.8, true],
  ])("a slide of %s px stops and saves: %s", (offset, stops) => {
    expect(isSlideToStop(offset)).toBe(stops);
  });

  it.each([
    [9_999, false],
    [10_000, true],
  ])("%s ms of work wakes the knob: %s", (milliseconds, awake) => {
    expect(isCancelAwake(milliseconds)).toBe(awake);
  });
});

describe("clampToWorkArea", () => {
  const work = { left: 0, top: 50, width: 2880, height: 1750 };
  const pill = { width: 466, height: 104 };
  it.each([
    ["inside", [300, 400], [300, 400]],
    ["past the right and above", [9_000, 20], [2414, 50]],
    ["left of and below", [-40, 5_000], [0, 1696]],
  ] as const)("a drop %s", (_, [x, y], [cx, cy]) => {
    expect(clampToWorkArea(x, y, work, pill)).toEqual({ x: cx, y: cy });
  });

  it("keeps the top-left corner when the area is smaller than the pill", () => {
    expect(clampToWorkArea(80, 90, { left: 10, top: 20, width: 300, height: 60 }, pill)).toEqual({ x: 10, y: 20 });
  });
});
