import { motion, useReducedMotion } from "motion/react";
import { TRANSITION_QUICK } from "../../lib/motion";
import { cx } from "../../lib/cx";
import { ErrorBanner } from "./error-banner";
import { useMainView } from "./main-view-store";
import { MicrophoneSelector } from "./microphone/microphone-selector";
import { PAGE_COLUMN } from "./page-column";
import { TranscriptsHeaderControls } from "./transcripts-header";
import { VIEW_PAGES } from "./view-pages";
import { viewEntry } from "./views";
import { startWindowDrag } from "./window-drag";

export function ContentSheet() {
  const activeView = useMainView((state) => state.activeView);
  const reduceMotion = useReducedMotion();
  const { name, title } = viewEntry(activeView);
  const View = VIEW_PAGES[name];
  return (
    <main className="vx-sheet flex h-full min-w-0 flex-1 flex-col">
      <header onMouseDown={startWindowDrag} className="h-[76px] shrink-0">
        <div className={cx(PAGE_COLUMN, "flex h-full items-center justify-between")}>
          <h1 className="font-display text-2xl font-bold text-vx-text">{title}</h1>
          {name !== "stats" && name !== "transcript" && <MicrophoneSelector />}
          {name === "transcript" && <TranscriptsHeaderControls />}
        </div>
      </header>
      <div className={PAGE_COLUMN}>
        <ErrorBanner />
      </div>
      <div className="scrollbar-none min-h-0 flex-1 overflow-y-auto">
        <motion.div
          key={name}
          initial={reduceMotion ? false : { opacity: 0, y: 6 }}
          animate={{ opacity: 1, y: 0 }}
          transition={TRANSITION_QUICK}
          className={cx(PAGE_COLUMN, "pt-1 pb-5 min-[1024px]:pb-8")}
        >
          <View />
        </motion.div>
      </div>
    </main>
  );
}
