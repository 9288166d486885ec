import { useEffect, useState } from "react";
import { EVENTS, type DictationPhase, getDictationState, useShellEvent } from "../bridge";
import { withErrorBanner } from "../lib/error-store";

export const PROCESSING_PHASES: readonly DictationPhase[] = ["transcribing", "cleaning", "pasting"];

export interface DictationPhaseView {
  phase: DictationPhase;
  isRecording: boolean;
  isProcessing: boolean;
}

export function useDictationPhase(): DictationPhaseView {
  const [phase, setPhase] = useState<DictationPhase>("idle");
  useEffect(() => {
    let mounted = true;
    void withErrorBanner(getDictationState).then((answer) => {
      if (mounted && answer !== undefined) setPhase(answer);
    });
    return () => {
      mounted = false;
    };
  }, []);
  useShellEvent<{ state: DictationPhase }>(EVENTS.dictationState, ({ state }) => setPhase(state));
  return {
    phase,
    isRecording: phase === "listening" || phase === "paused",
    isProcessing: PROCESSING_PHASES.includes(phase),
  };
}
