import { useEffect, useRef } from "react";
import { LogoMark } from "../../components/logo-mark";
import { mainViewStore } from "./main-view-store";

const close = () => mainViewStore.getState().setShowAbout(false);

// Closes on Escape, on a click beside the card, and when the window is hidden.
export function AboutDialog({ version }: { version: string }) {
  const card = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    const onVisibility = () => {
      if (document.hidden) close();
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, []);
  return (
    <div
      className="fixed inset-0 z-40 flex items-center justify-center bg-black/40 backdrop-blur-sm"
      onPointerDown={(event) => {
        if (!card.current?.contains(event.target as Node)) close();
      }}
    >
      <div
        ref={card}
        role="dialog"
        aria-modal="true"
        aria-label="About TarnWick"
        className="flex w-full max-w-[320px] flex-col items-center gap-2 rounded-2xl bg-vx-card px-6 py-7 text-center shadow-2xl"
      >
        <LogoMark className="h-[30px] w-[46px] text-vx-text" />
        <h2 className="font-display text-xl font-semibold text-vx-text">TarnWick</h2>
        <span className="rounded-full bg-vx-tile px-2 py-0.5 text-xs font-medium text-vx-text-mut">v{version}</span>
        <p className="text-sm text-vx-text-mut">Ideas begin with a voice.</p>
      </div>
    </div>
  );
}
