// Where a dropped pill may rest: wholly inside the work area, or at its top-left corner when the
// area is smaller than the pill. Physical pixels throughout.
export interface WorkArea {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function clampToWorkArea(
  x: number,
  y: number,
  work: WorkArea,
  pill: { width: number; height: number },
): { x: number; y: number } {
  return {
    x: Math.min(Math.max(x, work.left), work.left + Math.max(0, work.width - pill.width)),
    y: Math.min(Math.max(y, work.top), work.top + Math.max(0, work.height - pill.height)),
  };
}
