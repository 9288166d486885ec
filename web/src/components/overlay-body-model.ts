import type { DictationPhase, NotchPlacementPayload } from "../bridge";
import { fallbackNoticeShort } from "../hooks/use-input-device-fallback";

// What the overlay shows, whichever look it has.
export type OverlayUiState = "idle" | "recording" | "transcribing" | "copied";

export const WAVEFORM_BARS = 16;
export const COPIED_HOLD_MS = 1_400;
export const SLIDE_TO_STOP_PX = 12.8;
export const RING_PERIOD_S = 60;
export const PAUSE_STAGGER_MS = 18;
export const CANCEL_AWAKE_MS = 10_000;
export const LEVEL_SPACING_MS = 66;

const DEFAULT_NOTCH_WIDTH = 200;
const DEFAULT_NOTCH_HEIGHT = 37;
const EXPANDED_EXTRA_WIDTH = 0;
const EXPANDED_MIN_WIDTH = 187;
const EXPANDED_HEIGHT = 76;
const EXTRA_HEIGHT = 50;

export interface NotchShape {
  width: number;
  height: number;
  topRadius: number;
  bottomRadius: number;
}

export function overlayUiState(phase: DictationPhase | string): OverlayUiState {
  switch (phase) {
    case "listening":
    case "paused":
      return "recording";
    case "transcribing":
    case "cleaning":
    case "pasting":
      return "transcribing";
    default:
      return "idle";
  }
}

export function notchShape(
  placement: Partial<NotchPlacementPayload> | null | undefined,
  expanded: boolean,
  extraHeight = false,
): NotchShape {
  const notchWidth = placement?.notchWidth ?? DEFAULT_NOTCH_WIDTH;
  const notchHeight = placement?.notchHeight ?? placement?.occludedTop ?? DEFAULT_NOTCH_HEIGHT;
  if (!expanded) return { width: notchWidth, height: notchHeight, topRadius: 6, bottomRadius: 14 };
  return {
    width: Math.max(notchWidth + EXPANDED_EXTRA_WIDTH, EXPANDED_MIN_WIDTH),
    height: EXPANDED_HEIGHT + (extraHeight ? EXTRA_HEIGHT : 0),
    topRadius: 22,
    bottomRadius: 24,
  };
}

// The shape plus its concave top fillets, which must take clicks too.
export function notchInteractiveSize(shape: NotchShape): { width: number; height: number } {
  return { width: shape.width + 2 * shape.topRadius, height: shape.height };
}

export function notchStatusText(state: OverlayUiState, paused: boolean): string {
  switch (state) {
    case "recording":
      return paused ? "Paused" : "Listening";
    case "transcribing":
      return "Transcribing";
    case "copied":
      return "Copied to clipboard";
    default:
      return "";
  }
}

export function notchFallbackNotice(state: OverlayUiState, device: string | null): string | null {
  if (!device || (state !== "recording" && state !== "transcribing")) return null;
  return fallbackNoticeShort(device);
}

export function appendWaveformLevel(levels: readonly number[], level: number): number[] {
  return [...levels.slice(1), level];
}

export function shouldUpdateWaveformLevel(last: number | null, now: number): boolean {
  return last === null || now - last >= LEVEL_SPACING_MS;
}

export function isSlideToStop(offset: number): boolean {
  return offset >= SLIDE_TO_STOP_PX;
}

export function isCancelAwake(milliseconds: number): boolean {
  return milliseconds >= CANCEL_AWAKE_MS;
}
