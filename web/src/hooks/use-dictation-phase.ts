import { useState } from "react";
import { type DictationPhase, getDictationState } from "../bridge";
import { withErrorBanner } from "../lib/error-store";
import { useDictationState } from "./use-dictation-state";

export const PROCESSING_PHASES: readonly DictationPhase[] = ["transcribing", "cleaning", "pasting"];

export interface DictationPhaseView {
  phase: DictationPhase;
  isRecording: boolean;
  isProcessing: boolean;
}

const readReportingFailure = () => withErrorBanner(getDictationState);

export function useDictationPhase(): DictationPhaseView {
  const [phase, setPhase] = useState<DictationPhase>("idle");
  useDictationState(({ state }) => setPhase(state), readReportingFailure);
  return {
    phase,
    isRecording: phase === "listening" || phase === "paused",
    isProcessing: PROCESSING_PHASES.includes(phase),
  };
}
