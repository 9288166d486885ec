import { useEffect, useRef, useState, type CSSProperties } from "react";
import type { NotchPlacementPayload } from "../../bridge";
import { LogoPath, LOGO_VIEW_BOX } from "../../components/logo-mark";
import { OverlayBody, notchShape } from "../../components/overlay-body";
import { usePreviewSimulation } from "./use-preview-simulation";
import { useSlideDrag } from "./use-slide-drag";

const SCALE = 0.74;
const DEFAULT_MENU_BAR = 37;
const DOCK_TILES = ["#a6aebb", "#96a0b4", "#aab3c0", "#919bab", "#a1a9b7"];

export type PreviewMode = "notch" | "floating";

export interface OverlayPreviewProps {
  mode: PreviewMode;
  placement: NotchPlacementPayload | null;
  restartSignal?: number;
  sendSignal?: number;
  autoPlay?: boolean;
  onLanded?(): void;
}

// Runs `work` whenever `signal` changes to a non-zero value.
function useSignal(signal: number, work: () => void) {
  const latest = useRef(work);
  latest.current = work;
  useEffect(() => {
    if (signal !== 0) latest.current();
  }, [signal]);
}

// The recording overlay drawn small over a pretend desktop, playing a dictation without one.
export function OverlayPreview({ mode, placement, restartSignal = 0, sendSignal = 0, autoPlay = false, onLanded }: OverlayPreviewProps) {
  const sim = usePreviewSimulation(autoPlay, onLanded);
  const slide = useSlideDrag(sim.restart);
  const [hovered, setHovered] = useState(false);
  useSignal(restartSignal, sim.restart);
  useSignal(sendSignal, sim.send);

  const body = (
    <OverlayBody
      uiState={sim.uiState}
      isPaused={sim.isPaused}
      isWorking={sim.uiState === "transcribing"}
      controlsInert={sim.uiState === "transcribing"}
      cancelAwake={false}
      elapsed={sim.elapsed}
      hovered={hovered}
      dragX={slide.dragX}
      levels={sim.levels}
      fallbackNotice={null}
      onSend={sim.send}
      onStopAndSave={sim.send}
      beginDrag={slide.beginDrag}
      moveDrag={slide.moveDrag}
      endDrag={slide.endDrag}
      controlsTabIndex={-1}
    />
  );
  const overlayEvents = {
    onPointerEnter: () => setHovered(true),
    onPointerLeave: () => setHovered(false),
    onClick: (event: React.MouseEvent) => {
      event.stopPropagation();
      event.preventDefault();
      sim.togglePause();
    },
  };
  const shape = notchShape(placement, sim.expanded);
  const menuBar = mode === "notch" ? (placement?.menuBarHeight || DEFAULT_MENU_BAR) * SCALE : 16;

  return (
    <div
      aria-hidden
      className="relative h-[112px] w-full overflow-hidden bg-[linear-gradient(155deg,#cfdaec_0%,#e6dfec_52%,#efe6df_100%)] dark:bg-[linear-gradient(155deg,#3d4d7d_0%,#363064_52%,#1e1b33_100%)]"
    >
      <div
        className="absolute inset-x-0 top-0 flex items-center bg-linear-to-b from-black/14 to-transparent pl-2 dark:from-black/40"
        style={{ height: menuBar }}
      >
        <svg viewBox={LOGO_VIEW_BOX} className="h-[7px] w-[11px] text-black/55 dark:text-white/70">
          <LogoPath />
        </svg>
      </div>
      {mode === "notch" ? (
        <div className="absolute top-0 left-1/2 origin-top" style={{ transform: `translateX(-50%) scale(${SCALE})` }}>
          <div
            className="notch-shape"
            data-expanded={sim.expanded || undefined}
            style={
              {
                width: shape.width,
                height: shape.height,
                "--notch-top-r": `${shape.topRadius}px`,
                "--notch-bottom-r": `${shape.bottomRadius}px`,
              } as CSSProperties
            }
            {...overlayEvents}
          >
            {body}
          </div>
        </div>
      ) : (
        <div className="absolute bottom-[26px] left-1/2 origin-bottom" style={{ transform: `translateX(-50%) scale(${SCALE})` }}>
          <div className="notch-float" data-expanded={sim.expanded || undefined} {...overlayEvents}>
            {body}
          </div>
        </div>
      )}
      <div className="absolute bottom-1 left-1/2 flex h-[17px] -translate-x-1/2 items-center gap-1 rounded-[6px] border border-white/50 bg-white/40 px-1 dark:bg-white/10">
        {DOCK_TILES.map((colour) => (
          <span key={colour} className="size-2.5 rounded-[3px]" style={{ background: colour }} />
        ))}
      </div>
    </div>
  );
}
