import { useEffect, useRef, useState } from "react";
import { EVENTS, type DictationPhase, useShellEvent } from "../bridge";
import { elapsedSeconds, nextTimer, type DictationTimer } from "../lib/dictation-timer";

const TICK_MS = 100;

// Seconds the current dictation has recorded, pauses left out. It knows of a recording only from
// EVENTS.dictationState events, so it reads 0 until the next one arrives.
export function useDictationElapsed(): number {
  const [seconds, setSeconds] = useState(0);
  const [phase, setPhase] = useState<DictationPhase>("idle");
  const timer = useRef<DictationTimer | null>(null);

  useShellEvent<{ state: DictationPhase }>(EVENTS.dictationState, ({ state }) => {
    const now = Date.now();
    const next = nextTimer(timer.current, state, now);
    timer.current = next;
    setSeconds((previous) => elapsedSeconds(next, state, now, previous));
    setPhase(state);
  });

  useEffect(() => {
    if (phase !== "listening") return;
    let frame = 0;
    let shownAt = Date.now();
    const tick = () => {
      const now = Date.now();
      if (now - shownAt >= TICK_MS) {
        shownAt = now;
        setSeconds(elapsedSeconds(timer.current, "listening", now, 0));
      }
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [phase]);

  return seconds;
}
