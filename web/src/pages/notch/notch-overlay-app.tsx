import { useCallback, useEffect, useRef, useState, type MouseEvent, type PointerEvent } from "react";
import {
  EVENTS,
  SHELL_OPERATIONS,
  commands,
  type DictationPhase,
  type NotchPlacementPayload,
  emit,
  invokeShell,
  subscribe,
  useShellEvent,
} from "../../bridge";
import { LogoMark } from "../../components/logo-mark";
import {
  COPIED_HOLD_MS,
  OverlayBody,
  SLIDE_TO_STOP_PX,
  WAVEFORM_BARS,
  appendWaveformLevel,
  isCancelAwake,
  isSlideToStop,
  notchFallbackNotice,
  notchInteractiveSize,
  notchShape,
  overlayUiState,
  shouldUpdateWaveformLevel,
  type OverlayUiState,
} from "../../components/overlay-body";
import { useDictationElapsed } from "../../hooks/use-dictation-elapsed";
import { useDictationState } from "../../hooks/use-dictation-state";
import { useInputDeviceFallback } from "../../hooks/use-input-device-fallback";
import { useDarkMode } from "../../hooks/use-dark-mode";
import { useWindowClass } from "../../lib/use-window-class";
import { clampToWorkArea } from "./notch-overlay-position";
import { startWindowDrag } from "../main/window-drag";

export { appendWaveformLevel, notchFallbackNotice, notchStatusText, shouldUpdateWaveformLevel } from "../../components/overlay-body";

export const FLOATING_PILL_SIZE = { width: 233, height: 52 };
export const HELLO_OUT_MS = 2_900;
export const HELLO_DISMISS_MS = 4_400;
export const HELLO_COMPLETE_MS = 5_300;
const POSITION_SAVE_DELAY_MS = 400;
const KNOB_WAKE_CHECK_MS = 500;
const DEFAULT_OCCLUDED_TOP = 34;
const GREETING_SHAPE = { width: 380, height: 112, topRadius: 24, bottomRadius: 30 };
// The window's move notifications, as the shell sends them to its page.
const WINDOW_MOVED_EVENT = EVENTS.windowMoved;

export const HELLO_PATH =
  "M22 90 C24 68 26 34 34 24 C40 16 48 20 46 32 C43 48 38 74 40 90 C44 66 56 54 66 60 C74 65 70 84 72 90 " +
  "C76 82 88 56 78 53 C69 51 65 70 74 80 C82 88 96 84 102 74 C110 52 112 26 120 22 C127 19 124 34 122 48 " +
  "C120 66 118 80 124 90 C128 82 140 28 150 23 C157 20 154 34 152 48 C150 66 148 80 154 90 C158 84 162 62 " +
  "176 61 C189 60 194 80 184 88 C174 95 160 86 168 74 C174 65 188 66 200 70 C210 73 220 72 232 70";

const logPlacement = (source: "invoke" | "event", placement: NotchPlacementPayload) =>
  console.info(`[notch] placement (${source}) ui_mode=${placement.behindNotch ? "behind-notch" : "floating"}`, placement);

function useHardwareClass(hasNotch: boolean) {
  useEffect(() => {
    const targets = [document.documentElement, document.body];
    for (const target of targets) target.classList.toggle("notch-has-hardware", hasNotch);
    return () => {
      for (const target of targets) target.classList.remove("notch-has-hardware");
    };
  }, [hasNotch]);
}

export function NotchOverlayApp() {
  useDarkMode();
  useWindowClass("notch-window", "root-and-body");
  const [uiState, setUiState] = useState<OverlayUiState>("idle");
  const [phase, setPhase] = useState<DictationPhase>("idle");
  const [placement, setPlacement] = useState<NotchPlacementPayload | null>(null);
  const [previewShown, setPreviewShown] = useState(false);
  const [levels, setLevels] = useState<number[]>(() => Array(WAVEFORM_BARS).fill(0));
  const lastLevelAt = useRef<number | null>(null);
  const [cancelAwake, setCancelAwake] = useState(false);
  const [hovered, setHovered] = useState(false);
  const [dragX, setDragX] = useState(0);
  const dragStart = useRef<number | null>(null);
  // Where the press that ends in a click began: a click after the knob was slid is no click on
  // the shape, wherever the pointer was let go.
  const pressedOn = useRef<Element | null>(null);
  const notePress = (event: PointerEvent<HTMLElement>) => {
    pressedOn.current = event.target as Element;
  };
  const dragOffset = useRef(0);
  const [greetingShape, setGreetingShape] = useState(false);
  const [greetingShown, setGreetingShown] = useState(false);
  const [greetingOut, setGreetingOut] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const [errorMessage, setErrorMessage] = useState<string | null>(null);
  const fallbackDevice = useInputDeviceFallback();
  const elapsed = useDictationElapsed();

  useHardwareClass(placement?.hasNotch ?? false);

  useEffect(() => {
    let mounted = true;
    commands.getNotchPlacement().then((result) => {
      if (result.status === "error") return console.error("[notch] get_notch_placement failed", result.error);
      if (mounted && result.data) {
        logPlacement("invoke", result.data);
        setPlacement(result.data);
      }
    });
    return () => {
      mounted = false;
      clearTimeout(copiedTimer.current);
    };
  }, []);

  useShellEvent<NotchPlacementPayload>(EVENTS.notchPlacement, (payload) => {
    logPlacement("event", payload);
    setPlacement(payload);
  });
  useDictationState(({ state, message }) => {
    setPhase(state);
    setErrorMessage(state === "error" ? (message ?? "Something went wrong.") : null);
    if (state === "pasted") return;
    if (state === "idle" || state === "error") {
      setLevels(Array(WAVEFORM_BARS).fill(0));
      lastLevelAt.current = null;
      setUiState((current) => (current === "copied" ? current : overlayUiState(state)));
      return;
    }
    setUiState(overlayUiState(state));
  });
  useShellEvent(EVENTS.notchCopied, () => {
    clearTimeout(copiedTimer.current);
    setUiState("copied");
    copiedTimer.current = setTimeout(
      () => setUiState((current) => (current === "copied" ? "idle" : current)),
      COPIED_HOLD_MS,
    );
  });
  useShellEvent<number>(EVENTS.audioLevel, (level) => {
    const now = Date.now();
    if (!shouldUpdateWaveformLevel(lastLevelAt.current, now)) return;
    lastLevelAt.current = now;
    setLevels((current) => appendWaveformLevel(current, level));
  });
  useShellEvent(EVENTS.notchPreviewToggle, () => setPreviewShown((shown) => !shown));
  const greetingTimers = useRef<ReturnType<typeof setTimeout>[]>([]);
  useEffect(() => () => greetingTimers.current.forEach(clearTimeout), []);
  useShellEvent(EVENTS.notchHello, () => {
    greetingTimers.current.forEach(clearTimeout);
    setGreetingShown(true);
    setGreetingOut(false);
    setGreetingShape(true);
    greetingTimers.current = [
      setTimeout(() => setGreetingOut(true), HELLO_OUT_MS),
      setTimeout(() => setGreetingShape(false), HELLO_DISMISS_MS),
      setTimeout(() => {
        setGreetingShown(false);
        setGreetingOut(false);
        void emit(EVENTS.notchHelloComplete);
      }, HELLO_COMPLETE_MS),
    ];
  });

  // The knob wakes once the work has taken long enough that the user may want to give up on it.
  useEffect(() => {
    if (uiState !== "transcribing") {
      setCancelAwake(false);
      return;
    }
    const since = Date.now();
    const check = setInterval(() => {
      if (isCancelAwake(Date.now() - since)) setCancelAwake(true);
    }, KNOB_WAKE_CHECK_MS);
    return () => clearInterval(check);
  }, [uiState]);

  const expanded = uiState !== "idle" || errorMessage !== null || previewShown || greetingShape;
  const behind = placement?.behindNotch === true;
  const shape = greetingShape ? GREETING_SHAPE : notchShape(placement, expanded, false);
  const interactive = notchInteractiveSize(shape);
  const occludedTop = placement?.occludedTop ?? placement?.notchHeight ?? DEFAULT_OCCLUDED_TOP;
  const paused = phase === "paused";
  const working = uiState === "transcribing";
  const notice = notchFallbackNotice(uiState, fallbackDevice) ?? errorMessage;

  useEffect(() => {
    if (!placement) return;
    if (behind) {
      commands
        .setNotchClickThrough(!expanded, interactive.width, interactive.height)
        .then((result) => result.status === "error" && console.error("[notch] set_notch_click_through failed", result.error));
    } else {
      commands
        .setFloatingOverlayClickThrough(!expanded)
        .then(
          (result) =>
            result.status === "error" && console.error("[notch] set_floating_overlay_click_through failed", result.error),
        );
    }
  }, [placement, expanded, behind, interactive.width, interactive.height]);

  const scale = placement?.scale ?? 1;
  const work = placement ? { left: placement.workLeft, top: placement.workTop, width: placement.workWidth, height: placement.workHeight } : null;
  const workKey = work ? `${work.left},${work.top},${work.width},${work.height}` : "";
  useEffect(() => {
    if (behind) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const pill = { width: FLOATING_PILL_SIZE.width * scale, height: FLOATING_PILL_SIZE.height * scale };
    const stop = subscribe(WINDOW_MOVED_EVENT, () => {
      clearTimeout(timer);
      timer = setTimeout(async () => {
        const position = await invokeShell<{ x: number; y: number }>(SHELL_OPERATIONS.windowOuterPosition);
        const target = work ? clampToWorkArea(position.x, position.y, work, pill) : position;
        void commands.updateFloatingOverlayPosition(target.x, target.y);
      }, POSITION_SAVE_DELAY_MS);
    });
    return () => {
      clearTimeout(timer);
      stop();
    };
    // The work area is compared by value.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [behind, scale, workKey]);

  const stopAndSave = useCallback(() => void commands.stopAndSaveDictation(), []);
  const beginDrag = (event: PointerEvent<HTMLButtonElement>) => {
    event.stopPropagation();
    dragStart.current = event.clientX;
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const moveDrag = (event: PointerEvent<HTMLButtonElement>) => {
    if (dragStart.current === null) return;
    dragOffset.current = Math.min(SLIDE_TO_STOP_PX, Math.max(0, event.clientX - dragStart.current));
    setDragX(dragOffset.current);
  };
  const endDrag = () => {
    if (dragStart.current === null) return;
    dragStart.current = null;
    const reached = isSlideToStop(dragOffset.current);
    dragOffset.current = 0;
    setDragX(0);
    if (reached) stopAndSave();
  };
  // Only clicks on the shape outside its buttons: letting go of the stop knob is the knob's own.
  const onShapeClick = (event: MouseEvent<HTMLElement>) => {
    if ((event.target as Element).closest("button") || pressedOn.current?.closest("button")) return;
    if (uiState === "recording") void commands.togglePauseDictation();
    else if (previewShown) setPreviewShown(false);
  };

  const body = (
    <OverlayBody
      uiState={uiState}
      isPaused={paused}
      isWorking={working}
      controlsInert={working && !cancelAwake}
      cancelAwake={cancelAwake}
      elapsed={elapsed}
      hovered={hovered}
      dragX={dragX}
      levels={levels}
      fallbackNotice={notice}
      onSend={() => void commands.stopDictation()}
      onStopAndSave={stopAndSave}
      beginDrag={beginDrag}
      moveDrag={moveDrag}
      endDrag={endDrag}
      idleMark={behind ? <LogoMark className="notch-logo" /> : undefined}
    />
  );

  if (!behind) {
    return (
      <div className="notch-overlay-root notch-overlay-floating">
        <div
          className="notch-float"
          data-expanded={expanded || undefined}
          data-drag-region
          onPointerDownCapture={notePress}
          onPointerDown={startWindowDrag}
          onPointerEnter={() => setHovered(true)}
          onPointerLeave={() => setHovered(false)}
          onClick={onShapeClick}
        >
          {body}
        </div>
      </div>
    );
  }
  return (
    <div className="notch-overlay-root notch-overlay-native">
      <div
        className="notch-shape"
        data-expanded={expanded || undefined}
        data-interactive={expanded || undefined}
        style={
          {
            width: shape.width,
            height: shape.height,
            "--notch-top-r": `${shape.topRadius}px`,
            "--notch-bottom-r": `${shape.bottomRadius}px`,
            "--notch-occluded-top": `${occludedTop}px`,
          } as React.CSSProperties
        }
        onPointerEnter={() => setHovered(true)}
        onPointerLeave={() => setHovered(false)}
        onPointerDownCapture={notePress}
        onClick={onShapeClick}
      >
        {greetingShown ? (
          <div className="notch-hello" data-out={greetingOut || undefined}>
            <svg className="notch-hello-svg" viewBox="10 4 232 104" role="img" aria-label="hello">
              <path className="notch-hello-stroke notch-hello-glass" d={HELLO_PATH} pathLength={1} />
              <path className="notch-hello-stroke notch-hello-core" d={HELLO_PATH} pathLength={1} />
            </svg>
          </div>
        ) : (
          body
        )}
      </div>
    </div>
  );
}
