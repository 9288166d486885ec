import { Loader2, Mic, Play, X } from "lucide-react";
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type MouseEvent,
  type PointerEvent as ReactPointerEvent,
} from "react";
import {
  EVENTS,
  type DictationPhase,
  type DictationReadiness,
  useShellEvent,
  getDictationReadiness,
  hideCompanionCmd,
  stopAndSaveDictation,
  togglePauseDictation,
  updateCompanionPosition,
  SHELL_OPERATIONS,
  invokeShell,
  subscribe,
} from "../../bridge";
import { useDictationElapsed } from "../../hooks/use-dictation-elapsed";
import { useDictationState } from "../../hooks/use-dictation-state";
import { fallbackNotice, useInputDeviceFallback } from "../../hooks/use-input-device-fallback";
import {
  MAX_SAMPLES,
  MIN_VELOCITY,
  STICK_TO_END_PX,
  formatElapsed,
  momentumStep,
  releaseVelocity,
  rubberBand,
  snapBackStep,
  type DragSample,
} from "../../lib/bubble-strip";
import { cx } from "../../lib/cx";
import { useDarkMode } from "../../hooks/use-dark-mode";
import { useWindowClass } from "../../lib/use-window-class";
import { startWindowDrag } from "../main/window-drag";

export const BUBBLE_LAYOUT = {
  windowWidth: 660,
  windowHeight: 104,
  paddingX: 24,
  paddingY: 22,
  pillHeight: 44,
  dismissButtonSize: 40,
  barGap: 10,
} as const;
export const NOTICE_MS = 12_000;
export const POSITION_SAVE_DELAY_MS = 400;
// The window's move notifications, as the shell sends them to its page.
const WINDOW_MOVED_EVENT = EVENTS.windowMoved;
const PROCESSING: readonly DictationPhase[] = ["transcribing", "cleaning", "pasting"];

type BarMode = "attention" | "processing" | "paused" | "listening";
type BorderLevel = "attention" | "recording" | "ready";

// Reports the window's place 400 ms after it last moved.
function useReportedPosition() {
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stop = subscribe(WINDOW_MOVED_EVENT, () => {
      clearTimeout(timer);
      timer = setTimeout(async () => {
        try {
          const position = await invokeShell<{ x: number; y: number }>(SHELL_OPERATIONS.windowOuterPosition);
          await updateCompanionPosition(position.x, position.y);
        } catch {
          // The bar keeps its place for this run.
        }
      }, POSITION_SAVE_DELAY_MS);
    });
    return () => {
      clearTimeout(timer);
      stop();
    };
  }, []);
}

// The window is declared frameless and without shadow; only its size follows the layout.
function prepareWindow() {
  void invokeShell(SHELL_OPERATIONS.windowSetSize, { width: BUBBLE_LAYOUT.windowWidth, height: BUBBLE_LAYOUT.windowHeight }).catch(() => {});
}

interface StripProps {
  text: string;
  mode: BarMode;
  notice: boolean;
  className: string;
}

// One line that scrolls sideways without a scroll bar, by drag with momentum and a rubber band.
function BubbleStrip({ text, mode, notice, className }: StripProps) {
  const strip = useRef<HTMLDivElement>(null);
  const [canScroll, setCanScroll] = useState(false);
  const [dragging, setDragging] = useState(false);
  const stickToEnd = useRef(true);
  const drag = useRef<{ pointer: number; lastX: number; raw: number; samples: DragSample[] } | null>(null);
  const frame = useRef(0);
  const offset = useRef(0);

  const maxScroll = () => {
    const element = strip.current;
    return element ? Math.max(element.scrollWidth - element.clientWidth, 0) : 0;
  };
  const apply = (position: number) => {
    offset.current = position;
    const element = strip.current;
    if (!element) return;
    const content = element.firstElementChild as HTMLElement | null;
    const inside = Math.min(Math.max(position, 0), maxScroll());
    element.scrollLeft = inside;
    if (content) content.style.transform = `translateX(${inside - position}px)`;
  };
  const measure = useCallback(() => {
    const element = strip.current;
    if (!element) return;
    const scrollable = element.scrollWidth - element.clientWidth > 1;
    setCanScroll(scrollable);
    stickToEnd.current = !scrollable || element.scrollLeft >= maxScroll() - STICK_TO_END_PX;
  }, []);
  const stopAnimation = () => {
    cancelAnimationFrame(frame.current);
    frame.current = 0;
  };
  const snapBack = () => {
    const step = () => {
      const next = snapBackStep(offset.current, maxScroll());
      if (next === null) {
        apply(Math.min(Math.max(offset.current, 0), maxScroll()));
        frame.current = 0;
        measure();
        return;
      }
      apply(next);
      frame.current = requestAnimationFrame(step);
    };
    frame.current = requestAnimationFrame(step);
  };
  const startMomentum = (velocity: number) => {
    let state = { position: offset.current, velocity };
    let last = performance.now();
    const step = (now: number) => {
      if (Math.abs(state.velocity) < MIN_VELOCITY) return snapBack();
      stickToEnd.current = false;
      state = momentumStep(state, maxScroll(), now - last);
      last = now;
      apply(state.position);
      if (Math.abs(state.velocity) >= MIN_VELOCITY) frame.current = requestAnimationFrame(step);
      else snapBack();
    };
    frame.current = requestAnimationFrame(step);
  };

  useLayoutEffect(() => {
    if (frame.current) return;
    const element = strip.current;
    if (!element) return;
    if (notice) {
      apply(0);
      stickToEnd.current = false;
    } else if (stickToEnd.current) {
      apply(maxScroll());
    }
    measure();
    // Only a change of what is shown moves the strip.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [text, mode, notice]);
  useEffect(() => {
    if ((mode === "listening" || mode === "paused") && !text) stickToEnd.current = true;
  }, [mode, text]);
  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    // A strip whose text fits is part of the pill, and a press on it drags the bar; one that
    // scrolls keeps the press for its own drag.
    if (!canScroll) return;
    event.stopPropagation();
    stopAnimation();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = {
      pointer: event.pointerId,
      lastX: event.clientX,
      raw: offset.current,
      samples: [{ x: event.clientX, time: event.timeStamp }],
    };
    setDragging(true);
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current || current.pointer !== event.pointerId) return;
    // Moving left scrolls towards the end.
    current.raw -= event.clientX - current.lastX;
    current.lastX = event.clientX;
    current.samples = [...current.samples, { x: event.clientX, time: event.timeStamp }].slice(-MAX_SAMPLES);
    apply(rubberBand(current.raw, maxScroll()));
  };
  const onPointerUp = (event: ReactPointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current || current.pointer !== event.pointerId) return;
    drag.current = null;
    setDragging(false);
    const max = maxScroll();
    if (offset.current < 0 || offset.current > max) snapBack();
    else startMomentum(releaseVelocity(current.samples));
    measure();
  };

  return (
    <div
      ref={strip}
      onScroll={() => {
        if (!drag.current && !frame.current) measure();
      }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
      className={cx(
        "live-transcript-scroll min-w-0 flex-1 overflow-x-auto whitespace-nowrap [scrollbar-width:none]",
        canScroll && "can-scroll vx-no-drag",
        dragging && "is-dragging",
      )}
    >
      <span className={cx("live-transcript-text inline-block text-[13px]", className)}>{text}</span>
    </div>
  );
}

export function FloatingBubble() {
  const [phase, setPhase] = useState<DictationPhase>("idle");
  const elapsed = useDictationElapsed();
  const fallbackDevice = useInputDeviceFallback();
  const [level, setLevel] = useState(0);
  const [noticeMessage, setNoticeMessage] = useState<string | null>(null);
  const [readinessLevel, setReadinessLevel] = useState<"ready" | "attention">("ready");
  const noticeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const recording = phase === "listening" || phase === "paused";

  const endNotice = useCallback(() => {
    clearTimeout(noticeTimer.current);
    setNoticeMessage(null);
    setReadinessLevel("ready");
    void hideCompanionCmd().catch(() => {});
  }, []);
  const applyReadiness = useCallback(
    (readiness: DictationReadiness) => {
      clearTimeout(noticeTimer.current);
      if (readiness.kind === "attention") {
        setReadinessLevel("attention");
        setNoticeMessage(readiness.message);
        noticeTimer.current = setTimeout(endNotice, NOTICE_MS);
      } else {
        setReadinessLevel("ready");
        setNoticeMessage(null);
      }
    },
    [endNotice],
  );

  useEffect(() => {
    let mounted = true;
    getDictationReadiness().then(
      (readiness) => mounted && applyReadiness(readiness),
      () => {},
    );
    return () => {
      mounted = false;
      clearTimeout(noticeTimer.current);
    };
  }, [applyReadiness]);
  useDictationState(({ state }) => {
    setPhase(state);
    if (state === "listening") {
      clearTimeout(noticeTimer.current);
      setNoticeMessage(null);
      setReadinessLevel("ready");
    }
    if (state === "idle" || state === "error") setLevel(0);
  });
  useShellEvent<DictationReadiness>(EVENTS.dictationReadiness, applyReadiness);
  useShellEvent<number>(EVENTS.audioLevel, (value) => {
    if (recording) setLevel(value);
  });
  useEffect(() => {
    if (!recording) setLevel(0);
  }, [recording]);

  const listening = phase === "listening";
  const paused = phase === "paused";
  const processing = PROCESSING.includes(phase);
  const noticeShown = noticeMessage !== null && !listening && !paused && !processing;
  if (!(listening || paused || processing || noticeShown)) return null;
  const mode: BarMode = noticeShown ? "attention" : processing ? "processing" : paused ? "paused" : "listening";
  const border: BorderLevel = noticeShown || readinessLevel === "attention" ? "attention" : recording ? "recording" : "ready";

  const showFallback = fallbackDevice !== null && !noticeShown;
  const stripText = showFallback
    ? fallbackNotice(fallbackDevice)
    : mode === "attention"
      ? (noticeMessage ?? "")
      : mode === "processing"
        ? "Processing…"
        : mode === "paused"
          ? "Paused"
          : "Listening…";
  const stripClass =
    showFallback || mode === "attention"
      ? "font-medium text-vx-text"
      : mode === "processing"
        ? "font-normal text-vx-text-mut"
        : "text-vx-text-mut";

  const dismiss = async () => {
    if (noticeShown) return endNotice();
    try {
      await stopAndSaveDictation();
    } catch {
      // The bar shows nothing of it.
    }
  };
  const togglePause = (event: MouseEvent<HTMLButtonElement>) => {
    event.stopPropagation();
    void togglePauseDictation().catch(() => {});
  };

  const time = <span className="tabular-nums text-[12px] font-semibold text-white">{formatElapsed(elapsed)}</span>;
  let chip;
  if (mode === "attention") {
    chip = <span aria-hidden className="size-2.5 shrink-0 rounded-full bg-amber-500 shadow-[0_0_8px_#f59e0b99]" />;
  } else if (mode === "processing") {
    chip = (
      <span className="flex shrink-0 items-center gap-1.5 rounded-full bg-black/60 px-2.5 py-1">
        <Loader2 aria-hidden className="size-3.5 animate-spin text-white" />
        {time}
      </span>
    );
  } else {
    chip = (
      <button
        type="button"
        aria-label={paused ? "Resume recording" : "Pause recording"}
        onPointerDown={(event) => event.stopPropagation()}
        onClick={togglePause}
        className="vx-no-drag flex shrink-0 items-center gap-1.5 rounded-full bg-black/60 px-2.5 py-1"
      >
        <span
          aria-hidden
          className={cx("size-2 rounded-full", paused ? "bg-amber-500" : "animate-pulse bg-red-500")}
          style={paused ? undefined : { opacity: 0.45 + 0.55 * level }}
        />
        {paused ? <Play aria-hidden className="size-3.5 fill-white text-white" /> : <Mic aria-hidden className="size-3.5 fill-white text-white" />}
        {time}
      </button>
    );
  }

  return (
    <div
      className="flex h-full w-full items-center justify-center"
      style={{ padding: `${BUBBLE_LAYOUT.paddingY}px ${BUBBLE_LAYOUT.paddingX}px`, gap: BUBBLE_LAYOUT.barGap }}
    >
      <button
        type="button"
        aria-label="Dismiss dictation bar"
        onClick={() => void dismiss()}
        className="bubble-chrome-button flex shrink-0 items-center justify-center rounded-full"
        style={{ width: BUBBLE_LAYOUT.dismissButtonSize, height: BUBBLE_LAYOUT.dismissButtonSize }}
      >
        <X aria-hidden strokeWidth={3} className="size-4 text-vx-text" />
      </button>
      <div
        data-mode={mode}
        onPointerDown={startWindowDrag}
        className={cx("bubble-pill bubble-drag-region flex min-w-0 flex-1 items-center gap-2.5 rounded-full px-2", `bubble-pill-${border}`)}
        style={{ height: BUBBLE_LAYOUT.pillHeight }}
      >
        {chip}
        <BubbleStrip text={stripText} mode={mode} notice={showFallback || mode === "attention"} className={stripClass} />
      </div>
    </div>
  );
}

export function BubbleApp() {
  useDarkMode();
  useWindowClass("bubble-window", "root-and-body");
  useEffect(prepareWindow, []);
  useReportedPosition();
  return <FloatingBubble />;
}
