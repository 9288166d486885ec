import { useEffect, useRef, useState } from "react";
import type { DictationPhase } from "../bridge";
import { elapsedSeconds, nextTimer, type DictationTimer } from "../lib/dictation-timer";
import { useDictationState } from "./use-dictation-state";

const TICK_MS = 100;

// Seconds the current dictation has recorded, pauses left out. The native side tells no start
// time: a page that loads during a recording counts from its load.
export function useDictationElapsed(): number {
  const [seconds, setSeconds] = useState(0);
  const [phase, setPhase] = useState<DictationPhase>("idle");
  const timer = useRef<DictationTimer | null>(null);

  useDictationState(({ state }) => {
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
