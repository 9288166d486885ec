import { useCallback, useEffect, useRef, useState } from "react";
import { COPIED_HOLD_MS, WAVEFORM_BARS, type OverlayUiState } from "../../components/overlay-body";

const LEVEL_REFRESH_MS = 90;
const TRANSCRIBING_MS = 1_000;
const AUTO_SEND_MS = 2_200;
const AUTO_RESTART_PAUSE_MS = 900;
const REEXPAND_MS = 700;
const FIRST_EXPAND_MS = 30;

// Level bars that look alive without a microphone: a fixed pseudo-random sequence.
export function previewLevels(call: number): number[] {
  return Array.from({ length: WAVEFORM_BARS }, (_, bar) => {
    const r = Math.sin(call * 78.233 + bar * 4.6692) * 43758.5453;
    return 0.25 + 0.75 * (r - Math.floor(r));
  });
}

export interface PreviewSimulation {
  levels: number[];
  elapsed: number;
  expanded: boolean;
  uiState: Exclude<OverlayUiState, "idle">;
  isPaused: boolean;
  togglePause(): void;
  send(): void;
  restart(): void;
}

export function usePreviewSimulation(autoPlay: boolean, onLanded?: () => void): PreviewSimulation {
  const [levels, setLevels] = useState(() => previewLevels(0));
  const [elapsed, setElapsed] = useState(0);
  const [expanded, setExpanded] = useState(false);
  const [uiState, setUiState] = useState<PreviewSimulation["uiState"]>("recording");
  const [isPaused, setPaused] = useState(false);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const landed = useRef(onLanded);
  landed.current = onLanded;

  const later = useCallback((ms: number, work: () => void) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      work();
    }, ms);
    timers.current.add(timer);
  }, []);
  const cancel = useCallback(() => {
    for (const timer of timers.current) clearTimeout(timer);
    timers.current.clear();
  }, []);

  const send = useCallback(() => {
    cancel();
    setUiState("transcribing");
    later(TRANSCRIBING_MS, () => {
      setUiState("copied");
      landed.current?.();
      later(COPIED_HOLD_MS, () => setUiState("recording"));
    });
  }, [cancel, later]);

  const restart = useCallback(() => {
    cancel();
    setUiState("recording");
    setPaused(false);
    setElapsed(0);
    setExpanded(false);
    later(REEXPAND_MS, () => setExpanded(true));
  }, [cancel, later]);

  useEffect(() => {
    let call = 0;
    const interval = setInterval(() => setLevels(previewLevels(++call)), LEVEL_REFRESH_MS);
    const first = setTimeout(() => setExpanded(true), FIRST_EXPAND_MS);
    return () => {
      clearInterval(interval);
      clearTimeout(first);
    };
  }, []);

  useEffect(() => {
    if (uiState !== "recording" || isPaused) return;
    const interval = setInterval(() => setElapsed((seconds) => seconds + 1), 1_000);
    return () => clearInterval(interval);
  }, [uiState, isPaused]);

  // Auto-play runs its own chain of timers, apart from the ones a send or restart cancels.
  useEffect(() => {
    if (!autoPlay) return;
    let timer: ReturnType<typeof setTimeout>;
    const cycle = () => {
      timer = setTimeout(() => {
        send();
        timer = setTimeout(() => {
          restart();
          timer = setTimeout(cycle, AUTO_RESTART_PAUSE_MS);
        }, TRANSCRIBING_MS + COPIED_HOLD_MS);
      }, AUTO_SEND_MS);
    };
    cycle();
    return () => clearTimeout(timer);
  }, [autoPlay, send, restart]);

  useEffect(() => cancel, [cancel]);

  return { levels, elapsed, expanded, uiState, isPaused, togglePause: () => setPaused((paused) => !paused), send, restart };
}
