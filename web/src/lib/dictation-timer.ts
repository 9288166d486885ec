import type { DictationPhase } from "../bridge";

export interface DictationTimer {
  startedAt: number;
  pauseStartedAt: number | null;
  totalPausedMs: number;
}

// The timer after a phase change at `now`; null when no recording is known.
export function nextTimer(timer: DictationTimer | null, phase: DictationPhase, now: number): DictationTimer | null {
  switch (phase) {
    case "listening":
      if (!timer) return { startedAt: now, pauseStartedAt: null, totalPausedMs: 0 };
      if (timer.pauseStartedAt === null) return timer;
      return { ...timer, pauseStartedAt: null, totalPausedMs: timer.totalPausedMs + now - timer.pauseStartedAt };
    case "paused":
      return timer && timer.pauseStartedAt === null ? { ...timer, pauseStartedAt: now } : timer;
    case "idle":
    case "error":
      return null;
    default:
      return timer;
  }
}

// Seconds recorded, pauses left out; `previous` is kept while the recording is being processed.
export function elapsedSeconds(timer: DictationTimer | null, phase: DictationPhase, now: number, previous: number): number {
  if (phase === "idle" || phase === "error" || !timer) return 0;
  if (phase === "paused") return ((timer.pauseStartedAt ?? now) - timer.startedAt - timer.totalPausedMs) / 1000;
  if (phase === "listening") return (now - timer.startedAt - timer.totalPausedMs) / 1000;
  return previous;
}
