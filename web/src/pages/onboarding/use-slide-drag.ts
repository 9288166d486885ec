import { useRef, useState, type PointerEvent } from "react";
import { SLIDE_TO_STOP_PX, isSlideToStop } from "../../components/overlay-body";

// The overlay's slide-to-stop knob, simulated: it follows the pointer to the right up to the
// stop distance and calls `onStop` when released far enough.
export function useSlideDrag(onStop: () => void) {
  const [dragX, setDragX] = useState(0);
  const start = useRef<number | null>(null);
  const stop = useRef(onStop);
  stop.current = onStop;
  return {
    dragX,
    beginDrag(event: PointerEvent<HTMLElement>) {
      event.stopPropagation();
      start.current = event.clientX;
      event.currentTarget.setPointerCapture?.(event.pointerId);
    },
    moveDrag(event: PointerEvent<HTMLElement>) {
      if (start.current === null) return;
      setDragX(Math.min(SLIDE_TO_STOP_PX, Math.max(0, event.clientX - start.current)));
    },
    endDrag(event: PointerEvent<HTMLElement>) {
      if (start.current === null) return;
      const distance = Math.max(0, event.clientX - start.current);
      start.current = null;
      setDragX(0);
      if (isSlideToStop(Math.min(SLIDE_TO_STOP_PX, distance))) stop.current();
    },
  };
}
