import type { ReactNode } from "react";
import { LogoMark } from "../../components/logo-mark";
import { startWindowDrag } from "../main/window-drag";

// The title bar of the frameless onboarding-style windows: the product on the left, the window's
// own controls on the right; empty spots move the window.
export function ProductTitleBar({ children }: { children?: ReactNode }) {
  return (
    <div
      onMouseDown={startWindowDrag}
      className="flex h-12 shrink-0 items-center justify-between border-b border-black/6 px-4 dark:border-white/8"
    >
      <div className="flex items-center gap-2">
        <LogoMark className="h-[19px] w-[30px] text-vx-text" />
        <span className="font-display text-[13px] font-semibold text-vx-text">TarnWick</span>
      </div>
      <div className="flex items-center gap-3">{children}</div>
    </div>
  );
}
