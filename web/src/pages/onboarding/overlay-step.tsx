import { Check, Square } from "lucide-react";
import { useState } from "react";
import type { NotchPlacementPayload } from "../../bridge";
import { ElapsedRing } from "../../components/overlay-body";
import { cx } from "../../lib/cx";
import { onMac } from "../../lib/platform";
import { OverlayPreview, type PreviewMode } from "./overlay-preview";
import { MainButton, StepColumn, StepError, StepHeading, StepLine } from "./step-column";
import { hasNotch, overlayChoice, useChoiceSaver, usePlacementAndSettings } from "./use-placement-and-settings";
import { useSecondsSinceMount } from "./use-seconds";
import { useSlideDrag } from "./use-slide-drag";

interface Signals {
  restart: number;
  send: number;
}

function Tips({ onRestart, onSend }: { onRestart(): void; onSend(): void }) {
  const slide = useSlideDrag(onRestart);
  const seconds = useSecondsSinceMount();
  const [hovered, setHovered] = useState(false);
  return (
    <div className="overlay-tip-demo flex flex-col gap-1.5 rounded-[8px] bg-vx-tile px-3 py-2.5 text-xs text-vx-text-mut">
      <p className="flex items-center gap-1.5">
        Drag the
        <span className="notch-row-track inline-flex" data-dragging={slide.dragX > 0 || undefined}>
          <span className="notch-row-track-hint" aria-hidden />
          <button
            type="button"
            tabIndex={-1}
            aria-label="Slide right to stop"
            className="notch-row-btn notch-row-knob"
            style={{ transform: `translateX(${slide.dragX}px)` }}
            onPointerDown={slide.beginDrag}
            onPointerMove={slide.moveDrag}
            onPointerUp={slide.endDrag}
            onPointerCancel={slide.endDrag}
          >
            <Square className="notch-row-glyph notch-row-glyph-stop" fill="currentColor" aria-hidden />
          </button>
        </span>
        right.
      </p>
      <p>Click anywhere to pause.</p>
      <p className="flex items-center gap-1.5" onPointerEnter={() => setHovered(true)} onPointerLeave={() => setHovered(false)}>
        Click the
        <ElapsedRing elapsed={seconds} paused={false} hovered={hovered} onSend={onSend} />
        to send.
      </p>
    </div>
  );
}

interface CardProps {
  mode: PreviewMode;
  label: string;
  selected: boolean;
  disabled: boolean;
  placement: NotchPlacementPayload | null;
  signals: Signals;
  onChoose(): void;
}

function PlacementCard({ mode, label, selected, disabled, placement, signals, onChoose }: CardProps) {
  return (
    <div
      role="radio"
      aria-checked={selected}
      aria-disabled={disabled || undefined}
      aria-label={label}
      tabIndex={disabled ? -1 : 0}
      onClick={() => !disabled && onChoose()}
      onKeyDown={(event) => {
        if (disabled || (event.key !== "Enter" && event.key !== " ")) return;
        event.preventDefault();
        onChoose();
      }}
      className={cx(
        "relative flex-1 overflow-hidden rounded-[12px] border border-black/8 dark:border-white/10",
        !selected && "opacity-80 grayscale-[65%]",
        disabled ? "cursor-not-allowed opacity-45" : "cursor-pointer",
      )}
    >
      <OverlayPreview mode={mode} placement={placement} restartSignal={signals.restart} sendSignal={signals.send} />
      <p className="px-3 py-2 text-[13px] font-semibold text-vx-text">{label}</p>
      {selected && (
        <span className="absolute top-2 right-2 flex size-5 items-center justify-center rounded-full bg-vx-ink text-white dark:bg-white dark:text-vx-ink">
          <Check aria-hidden strokeWidth={3} className="size-3" />
        </span>
      )}
    </div>
  );
}

export function OverlayStep({ onContinue }: { onContinue(): void }) {
  const answer = usePlacementAndSettings();
  const [saveError, saveChoice] = useChoiceSaver();
  const [chosen, setChosen] = useState<PreviewMode | null>(null);
  const [signals, setSignals] = useState<Signals>({ restart: 0, send: 0 });
  const choice = chosen ?? (answer ? overlayChoice(answer) : null);
  const notch = hasNotch(answer?.placement ?? null);
  const choose = (mode: PreviewMode) => {
    setChosen(mode);
    saveChoice({ overlayPlacement: mode });
  };

  return (
    <StepColumn width={440}>
      <StepHeading>Where should it live?</StepHeading>
      <StepLine>You can try it, it's a live preview.</StepLine>
      <Tips
        onRestart={() => setSignals((s) => ({ ...s, restart: s.restart + 1 }))}
        onSend={() => setSignals((s) => ({ ...s, send: s.send + 1 }))}
      />
      <div role="radiogroup" aria-label="Recording overlay placement" className="flex gap-3">
        <PlacementCard
          mode="notch"
          label="Notch"
          selected={choice === "notch"}
          disabled={!notch}
          placement={answer?.placement ?? null}
          signals={signals}
          onChoose={() => choose("notch")}
        />
        <PlacementCard
          mode="floating"
          label="Floating"
          selected={choice === "floating"}
          disabled={false}
          placement={answer?.placement ?? null}
          signals={signals}
          onChoose={() => choose("floating")}
        />
      </div>
      {answer && !notch && (
        <p className="text-xs text-vx-text-mut">
          {onMac() ? "This Mac has no notch, so TarnWick will float above the Dock." : "This display has no notch, so TarnWick will float at the bottom of the screen."}
        </p>
      )}
      <StepError message={saveError} />
      <MainButton disabled={choice === null} onClick={onContinue}>
        Continue
      </MainButton>
    </StepColumn>
  );
}
