import { useEffect, useState } from "react";
import type { DictationPhase } from "../bridge/commands";
import { withErrorBanner } from "../lib/error-store";
import { getDictationState } from "../lib/use-dark-mode";
import { useShellEvent } from "./use-shell-event";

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
  useShellEvent<{ state: DictationPhase }>("dictation:state", ({ state }) => setPhase(state));
  return {
    phase,
    isRecording: phase === "listening" || phase === "paused",
    isProcessing: PROCESSING_PHASES.includes(phase),
  };
}
