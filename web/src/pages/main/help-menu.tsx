import { CircleHelp, Download } from "lucide-react";
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useRef, useState } from "react";
import { MENU_SURFACE_CLASS, MenuItem } from "../../components/menu";
import { Popover } from "../../components/popover";
import type { Updater } from "../../hooks/use-updater";
import { helpButtonFace, showsUpdateRows } from "../../lib/update-status";
import { openUrl } from "../../lib/open-url";
import { cx } from "../../lib/cx";
import { openWhatsNewWindow } from "../../bridge";
import { UpdateMenuRows } from "./update-menu-rows";

export const FEEDBACK_URL = "https://feedback.tarnwick.app";
// This build has no referral programme: "Share to a friend" opens nothing.
export const REFERRAL_URL = "";

// The old icon shrinks away before the new one grows in.
const ICON_SWAP = {
  initial: { opacity: 0, scale: 0.6 },
  animate: { opacity: 1, scale: 1 },
  exit: { opacity: 0, scale: 0.6 },
  transition: { duration: 0.16 },
};

// Failures of these actions are not shown: the user sees nothing happen and may try again.
function ignoringFailure(action: () => Promise<void>): void {
  action().catch(() => {});
}

export function HelpMenu({ updater }: { updater?: Updater }) {
  const anchor = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const reduceMotion = useReducedMotion();
  const face = helpButtonFace(updater?.status ?? { status: "idle" });
  const item = (label: string, action: () => Promise<void>) => (
    <MenuItem
      onClick={() => {
        setOpen(false);
        ignoringFailure(action);
      }}
    >
      {label}
    </MenuItem>
  );
  return (
    <>
      <button
        ref={anchor}
        type="button"
        aria-label={face.label}
        title={face.label}
        aria-haspopup="menu"
        aria-expanded={open}
        data-attention={face.update || undefined}
        onClick={() => setOpen(!open)}
        className={cx(
          "vx-no-drag relative inline-flex size-7 shrink-0 items-center justify-center rounded-full text-vx-text-mut hover:bg-black/5 hover:text-vx-text dark:hover:bg-white/8",
          face.update && "update-border-beam",
        )}
      >
        <AnimatePresence mode="wait" initial={false}>
          <motion.span
            key={face.update ? "download" : "help"}
            className="inline-flex"
            {...(reduceMotion ? {} : ICON_SWAP)}
          >
            {face.update ? (
              <Download aria-hidden className="size-[18px]" />
            ) : (
              <CircleHelp aria-hidden className={cx("size-[18px]", open && "fill-current [&>path]:fill-none [&>path]:stroke-vx-card")} />
            )}
          </motion.span>
        </AnimatePresence>
      </button>
      <Popover
        anchorRef={anchor}
        open={open}
        onClose={() => setOpen(false)}
        role="menu"
        side="top"
        align="start"
        aria-label="Help"
        className={cx(MENU_SURFACE_CLASS, "w-[224px]")}
      >
        {updater && showsUpdateRows(updater.status) && (
          <>
            <UpdateMenuRows
              status={updater.status}
              onChoose={updater.chooseUpdate}
              onRestart={updater.restartToUpdate}
              onClose={() => setOpen(false)}
            />
            <div role="separator" className="my-1 border-t border-black/6 dark:border-white/8" />
          </>
        )}
        {item("What's new", openWhatsNewWindow)}
        {item("Report a bug", () => openUrl(FEEDBACK_URL))}
        {item("Got an idea?", () => openUrl(FEEDBACK_URL))}
        {item("Share to a friend", async () => {
          if (REFERRAL_URL !== "") await openUrl(REFERRAL_URL);
        })}
      </Popover>
    </>
  );
}
