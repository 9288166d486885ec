import { motion, useReducedMotion } from "motion/react";
import { useEffect, useState } from "react";
import type { DictationPhase } from "../../../bridge/commands";
import { listen } from "../../../bridge/shell";
import { barHeights } from "./microphone-view";

const SPRING = { type: "spring", stiffness: 500, damping: 30 } as const;

// The input level, following "audio-level" only while the dictation listens; 0 otherwise.
function useListeningLevel(phase: DictationPhase): number {
  const [level, setLevel] = useState(0);
  useEffect(() => {
    setLevel(0);
    if (phase !== "listening") return;
    let mounted = true;
    let stop: (() => void) | undefined;
    listen<number>("audio-level", (payload) => mounted && setLevel(payload)).then(
      (unlisten) => (mounted ? (stop = unlisten) : unlisten()),
      () => {},
    );
    return () => {
      mounted = false;
      stop?.();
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
