import type { InputDevice } from "../../../bridge";

const BAR_WEIGHTS = [0.45, 0.75, 1, 0.8, 0.55] as const;
const BAR_MIN_PX = 2;
const BAR_MAX_PX = 10;
const GAIN = 1.25;

// Heights in px of the meter's bars, left to right, for an input level from 0 to 1.
export function barHeights(level: number): number[] {
  return BAR_WEIGHTS.map((weight) => BAR_MIN_PX + (BAR_MAX_PX - BAR_MIN_PX) * Math.min(1, Math.max(0, level * weight * GAIN)));
}

// Whole minutes and two-digit whole seconds, both rounded down.
export function formatElapsed(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

export interface MicrophoneChoice {
  // null until the first listing.
  devices: readonly InputDevice[] | null;
  // The pinned microphone's name, or null for the system default.
  selected: string | null;
}

export interface TriggerView {
  text: string;
  tooltip: string;
  noMicrophone: boolean;
}

export function triggerView({ devices, selected }: MicrophoneChoice): TriggerView {
  const live = devices ?? [];
  const systemDefault = live.find((device) => device.isDefault);
  const pinned = selected === null ? undefined : live.find((device) => device.name === selected);
  const noMicrophone = devices !== null && devices.length === 0;
  const missing = devices !== null && selected !== null && pinned === undefined;

  let text: string;
  if (devices === null) text = selected ?? "Microphone";
  else if (noMicrophone) text = "No microphone";
  else if (selected === null) text = systemDefault?.name ?? "System default";
  else if (pinned) text = pinned.name;
  else text = `${selected} (unavailable)`;

  let tooltip = "Choose the microphone dictation records from";
  if (noMicrophone) tooltip = "No microphone is connected";
  else if (missing) tooltip = `${selected} is not connected. Dictation will use the system default.`;
  return { text, tooltip, noMicrophone };
}
