import type { KeyboardEvent, PointerEvent, ReactNode } from "react";
import { ArrowUp, MicOff, Square } from "lucide-react";
import { PAUSE_STAGGER_MS, RING_PERIOD_S, notchStatusText, type OverlayUiState } from "./overlay-body-model";

export * from "./overlay-body-model";
export { ArrowUp as ArrowUpIcon } from "lucide-react";

const RING_RADIUS = 8;
const RING_CIRCUMFERENCE = 2 * Math.PI * RING_RADIUS;
const BAR_DELAY_MS = 52;

export interface ElapsedRingProps {
  elapsed: number;
  paused: boolean;
  hovered: boolean;
  onSend?: () => void;
  tabIndex?: number;
}

export function ElapsedRing({ elapsed, paused, hovered, onSend, tabIndex }: ElapsedRingProps) {
  const seconds = Math.max(0, elapsed);
  const fraction = (seconds % RING_PERIOD_S) / RING_PERIOD_S;
  const minutes = Math.floor(seconds / 60);
  const centre = hovered && onSend ? "arrow" : minutes >= 1 ? "minutes" : "empty";
  const ring = (
    <>
      <svg className="notch-row-ring" viewBox="0 0 20 20" data-paused={paused || undefined} aria-hidden>
        <circle className="notch-row-ring-track" cx={10} cy={10} r={RING_RADIUS} />
        <circle
          className="notch-row-ring-value"
          cx={10}
          cy={10}
          r={RING_RADIUS}
          strokeDasharray={RING_CIRCUMFERENCE}
          strokeDashoffset={RING_CIRCUMFERENCE * (1 - fraction)}
        />
      </svg>
      <span className="notch-row-ring-centre">
        <span className="notch-row-ring-count" data-shown={centre === "minutes" || undefined}>
          {centre === "minutes" || minutes > 0 ? minutes : ""}
        </span>
        <ArrowUp className="notch-row-ring-arrow" strokeWidth={3} data-shown={centre === "arrow" || undefined} />
      </span>
    </>
  );
  if (!onSend) return <span data-paused={paused || undefined}>{ring}</span>;
  return (
    <button
      type="button"
      className="notch-row-ring-btn"
      aria-label="Send dictation"
      data-no-drag
      data-paused={paused || undefined}
      data-armed
      tabIndex={tabIndex}
      onPointerDown={(event) => event.stopPropagation()}
      onClick={(event) => {
        event.stopPropagation();
        onSend();
      }}
    >
      {ring}
    </button>
  );
}

export interface OverlayBodyProps {
  uiState: OverlayUiState;
  isPaused: boolean;
  isWorking: boolean;
  controlsInert: boolean;
  cancelAwake: boolean;
  elapsed: number;
  hovered: boolean;
  dragX: number;
  levels: readonly number[];
  fallbackNotice: string | null;
  onSend: () => void;
  onStopAndSave: () => void;
  beginDrag: (event: PointerEvent<HTMLButtonElement>) => void;
  moveDrag: (event: PointerEvent<HTMLButtonElement>) => void;
  endDrag: (event: PointerEvent<HTMLButtonElement>) => void;
  controlsTabIndex?: number;
  idleMark?: ReactNode;
}

export function OverlayBody(props: OverlayBodyProps) {
  const { uiState, isPaused } = props;
  return (
    <>
      <OverlayContent {...props} />
      <span className="sr-only" role="status" aria-live="polite">
        {notchStatusText(uiState, isPaused)}
      </span>
    </>
  );
}

function OverlayContent(props: OverlayBodyProps) {
  const { uiState, fallbackNotice } = props;
  if (fallbackNotice !== null) {
    return (
      <div className="notch-live">
        <span className="notch-live-lead">
          <MicOff aria-hidden fill="currentColor" />
        </span>
        <span className="notch-live-words" data-notice>
          <span className="notch-live-text notch-live-notice">{fallbackNotice}</span>
        </span>
      </div>
    );
  }
  if (uiState === "idle") return <div className="notch-live">{props.idleMark ?? null}</div>;
  return (
    <div className="notch-row">
      {uiState === "copied" ? (
        <span className="notch-row-result">
          <span className="notch-row-word">Copied</span>
        </span>
      ) : (
        <Controls {...props} />
      )}
      <span className="notch-row-status">
        {uiState === "copied" ? (
          <svg className="notch-row-check" viewBox="0 0 24 24" aria-hidden>
            <path d="M5 12.5 L10 17.5 L19 7" pathLength={1} />
          </svg>
        ) : null}
        <ElapsedRing
          elapsed={props.elapsed}
          paused={props.isPaused}
          hovered={props.hovered}
          onSend={uiState === "recording" ? props.onSend : undefined}
          tabIndex={props.controlsTabIndex}
        />
      </span>
    </div>
  );
}

function Controls(props: OverlayBodyProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== "ArrowRight") return;
    event.preventDefault();
    props.onStopAndSave();
  };
  return (
    <>
      <span className="notch-row-controls" data-inert={props.controlsInert || undefined} inert={props.controlsInert || undefined}>
        <span className="notch-row-track" data-dragging={props.dragX > 0 || undefined}>
          <span className="notch-row-track-hint" aria-hidden />
          <button
            type="button"
            className="notch-row-btn notch-row-knob"
            aria-label="Slide right to stop and save recording"
            disabled={props.isWorking && !props.cancelAwake}
            data-awake={props.cancelAwake || undefined}
            data-no-drag
            tabIndex={props.controlsTabIndex}
            style={{ transform: `translateX(${props.dragX}px)` }}
            onPointerDown={props.beginDrag}
            onPointerMove={props.moveDrag}
            onPointerUp={props.endDrag}
            onPointerCancel={props.endDrag}
            onKeyDown={onKeyDown}
          >
            <Square className="notch-row-glyph notch-row-glyph-stop" fill="currentColor" aria-hidden />
          </button>
        </span>
      </span>
      <span className="notch-wave" data-paused={props.isPaused || undefined} data-working={props.isWorking || undefined}>
        {props.levels.map((level, index) => (
          <span
            key={index}
            className="notch-wave-bar"
            style={{
              transform: `scaleY(${Math.max(0.12, Math.min(1, level * 1.15))})`,
              animationDelay: `${index * BAR_DELAY_MS}ms`,
              transitionDelay: props.isPaused ? `${Math.abs(index - 7.5) * PAUSE_STAGGER_MS}ms` : "0ms",
            }}
          />
        ))}
      </span>
    </>
  );
}
