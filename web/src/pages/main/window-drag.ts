import type { MouseEvent } from "react";
import { SHELL_OPERATIONS, invokeShell } from "../../bridge";

const INTERACTIVE = "button, input, textarea, select, a, .vx-no-drag";

// A press of the primary button on an empty spot of a title area moves the window.
export function startWindowDrag(event: MouseEvent<HTMLElement>): void {
  if (event.button !== 0 || (event.target as Element).closest(INTERACTIVE)) return;
  invokeShell(SHELL_OPERATIONS.windowStartDragging).catch(() => {});
}
