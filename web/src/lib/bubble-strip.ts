// The companion bar's text strip: its elapsed-time label and the physics of dragging it.

export const RUBBER_BAND = 0.32;
export const STICK_TO_END_PX = 12;
export const MAX_SAMPLES = 12;
export const VELOCITY_WINDOW_MS = 120;
export const MIN_SAMPLE_SPAN_MS = 10;
export const FLICK_GAIN = 2.4;
export const MIN_VELOCITY = 0.015;
export const OVERSCROLL_LIMIT_PX = 40;
export const BOUNCE_DAMPING = 0.72;
export const DECAY_PER_16_MS = 0.972;
export const MAX_FRAME_MS = 32;
export const SNAP_FRACTION = 0.2;
export const SNAP_DONE_PX = 0.5;

export interface DragSample {
  x: number;
  time: number;
}

// 4.2s below ten seconds, whole seconds from then on.
export function formatElapsed(seconds: number): string {
  return seconds < 10 ? `${seconds.toFixed(1)}s` : `${Math.round(seconds)}s`;
}

// A scroll position past either end of [0, max], pulled back towards it.
export function rubberBand(position: number, max: number): number {
  if (position < 0) return RUBBER_BAND * position;
  if (position > max) return max + RUBBER_BAND * (position - max);
  return position;
}

// Pixels per millisecond towards the end of the strip, from the pointer's recent travel.
export function releaseVelocity(samples: readonly DragSample[]): number {
  const newest = samples.at(-1);
  const first = samples[0];
  if (samples.length < 2 || !newest || !first) return 0;
  const older = samples.find((sample) => sample.time >= newest.time - VELOCITY_WINDOW_MS) ?? first;
  const span = newest.time - older.time;
  if (span < MIN_SAMPLE_SPAN_MS) return 0;
  return ((older.x - newest.x) / span) * FLICK_GAIN;
}

export interface Momentum {
  position: number;
  velocity: number;
}

// One frame of the momentum after a flick; `dt` in milliseconds.
export function momentumStep({ position, velocity }: Momentum, max: number, dt: number): Momentum {
  const step = Math.min(dt, MAX_FRAME_MS);
  let next = position + velocity * step;
  let speed = velocity;
  if (next < -OVERSCROLL_LIMIT_PX) {
    next = -OVERSCROLL_LIMIT_PX;
    speed = 0;
  } else if (next > max + OVERSCROLL_LIMIT_PX) {
    next = max + OVERSCROLL_LIMIT_PX;
    speed = 0;
  } else if (next < 0 || next > max) {
    next = rubberBand(next, max);
    speed *= BOUNCE_DAMPING;
  }
  return { position: next, velocity: speed * DECAY_PER_16_MS ** (step / 16) };
}

// One frame of the spring back into [0, max]; null once it has arrived.
export function snapBackStep(position: number, max: number): number | null {
  const target = Math.min(Math.max(position, 0), max);
  if (Math.abs(target - position) < SNAP_DONE_PX) return null;
  return position + (target - position) * SNAP_FRACTION;
}
