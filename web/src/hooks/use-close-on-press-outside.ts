import { type RefObject, useEffect } from "react";

// While `open`, a press anywhere outside `inside` closes: the review card's menus close the way a
// desktop menu does.
export function useCloseOnPressOutside(open: boolean, inside: RefObject<HTMLElement | null>, close: () => void): void {
  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: PointerEvent) => {
      if (!inside.current?.contains(event.target as Node)) close();
    };
    document.addEventListener("pointerdown", closeOutside);
    return () => document.removeEventListener("pointerdown", closeOutside);
  }, [open, inside, close]);
}
