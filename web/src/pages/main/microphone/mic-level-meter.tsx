import { motion, useReducedMotion } from "motion/react";
import { useEffect, useState } from "react";
import { EVENTS, type DictationPhase, subscribe } from "../../../bridge";
import { barHeights } from "./microphone-view";

const SPRING = { type: "spring", stiffness: 500, damping: 30 } as const;

// The input level, following EVENTS.audioLevel only while the dictation listens; 0 otherwise.
function useListeningLevel(phase: DictationPhase): number {
  const [level, setLevel] = useState(0);
  useEffect(() => {
    setLevel(0);
    if (phase !== "listening") return;
    const stop = subscribe<number>(EVENTS.audioLevel, setLevel);
    return () => {
      stop();
      setLevel(0);
    };
  }, [phase]);
  return level;
}

export function MicLevelMeter({ phase }: { phase: DictationPhase }) {
  const level = useListeningLevel(phase);
  const reduceMotion = useReducedMotion();
  return (
    <span aria-hidden data-mic-meter="" className="flex h-2.5 items-end gap-[1.5px]">
      {barHeights(level).map((height, index) => (
        <motion.span
          key={index}
          className="w-0.5 rounded-full bg-current"
          initial={false}
          animate={{ height }}
          transition={reduceMotion ? { duration: 0 } : SPRING}
        />
      ))}
    </span>
  );
}
