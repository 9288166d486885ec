import { useEffect, useState } from "react";
import { EVENTS, type DictationPhase, useShellEvent, ensureAnonymousSession } from "../../bridge";

export type DemoPhase = "idle" | "recording" | "transcribing" | "done" | "error";

export interface DemoFlow {
  phase: DemoPhase;
  text: string | null;
  error: string | null;
}

const IDLE: DemoFlow = { phase: "idle", text: null, error: null };
const STARTED: readonly DictationPhase[] = ["listening", "paused", "starting"];
const WORKING: readonly DictationPhase[] = ["transcribing", "cleaning", "pasting"];

export function demoFlowOnState(flow: DemoFlow, state: DictationPhase, message?: string | null): DemoFlow {
  if (state === "error") return { phase: "error", text: flow.text, error: message ?? null };
  if (STARTED.includes(state)) return { phase: "recording", text: null, error: null };
  if (WORKING.includes(state) && flow.phase === "recording") return { ...flow, phase: "transcribing" };
  return flow;
}

export function demoFlowOnTranscript(text: string): DemoFlow {
  const trimmed = text.trim();
  return trimmed === "" ? { phase: "error", text: null, error: "Nothing came through." } : { phase: "done", text: trimmed, error: null };
}

// A real dictation whose result the native side hands to the wizard window instead of pasting it.
export function useDemoFlow(): DemoFlow & { reset(): void } {
  const [flow, setFlow] = useState<DemoFlow>(IDLE);
  useEffect(() => {
    // Lets a dictation run before any account exists; without one the practice simply fails.
    ensureAnonymousSession(false).catch(() => {});
  }, []);
  useShellEvent<{ text: string }>(EVENTS.onboardingTranscript, ({ text }) => setFlow(demoFlowOnTranscript(text)));
  useShellEvent<{ state: DictationPhase; message?: string | null }>(EVENTS.dictationState, ({ state, message }) =>
    setFlow((current) => demoFlowOnState(current, state, message)),
  );
  return { ...flow, reset: () => setFlow(IDLE) };
}
