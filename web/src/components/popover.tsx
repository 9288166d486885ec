import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { TRANSITION_SMOOTH } from "../lib/motion";
import { placePopover, type PopoverAlign, type PopoverSide } from "../lib/popover-placement";
import { cx } from "../lib/cx";

export interface PopoverProps {
  anchorRef: RefObject<HTMLElement | null>;
  open: boolean;
  onClose(): void;
  side?: PopoverSide;
  align?: PopoverAlign;
  role?: "dialog" | "menu";
  "aria-label"?: string;
  className?: string;
  children: ReactNode;
}

type SurfaceProps = Omit<PopoverProps, "open"> & { surfaceRef: RefObject<HTMLDivElement | null> };

function PopoverSurface({ anchorRef, onClose, side = "bottom", align = "start", role, className, children, surfaceRef, ...aria }: SurfaceProps) {
  const reduceMotion = useReducedMotion();
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useLayoutEffect(() => {
    const place = () => {
      const anchor = anchorRef.current;
      const surface = surfaceRef.current;
      if (!anchor || !surface) return;
      const size = { width: surface.offsetWidth, height: surface.offsetHeight };
      const viewport = { width: window.innerWidth, height: window.innerHeight };
      setPosition(placePopover(anchor.getBoundingClientRect(), size, viewport, side, align));
    };
    place();
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    return () => {
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
    };
  }, [anchorRef, surfaceRef, side, align]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") closeRef.current();
    };
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (surfaceRef.current?.contains(target) || anchorRef.current?.contains(target)) return;
      closeRef.current();
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onPointer, true);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onPointer, true);
    };
  }, [anchorRef, surfaceRef]);

  const offset = side === "bottom" ? -4 : 4;
  const hidden = reduceMotion ? { opacity: 1 } : { opacity: 0, scale: 0.97, y: offset };
  return (
    // Drawn transparent until measured and placed, but still focusable.
    <div
      ref={surfaceRef}
      data-vx-popover=""
      role={role}
      tabIndex={-1}
      {...aria}
      className="fixed z-50 outline-none"
      style={{ left: position?.left ?? 0, top: position?.top ?? 0, opacity: position ? 1 : 0 }}
    >
      <motion.div
        className={cx(className)}
        initial={hidden}
        animate={{ opacity: 1, scale: 1, y: 0 }}
        exit={hidden}
        transition={reduceMotion ? { duration: 0 } : TRANSITION_SMOOTH}
      >
        {children}
      </motion.div>
    </div>
  );
}

// A surface above the page that belongs to an anchor element: it keeps inside the window, moves
// to the other side of the anchor when its own side has no room, and hands the keyboard focus
// back to where it was when it closes.
export function Popover({ open, role = "dialog", ...props }: PopoverProps) {
  const surfaceRef = useRef<HTMLDivElement | null>(null);
  const returnFocus = useRef<HTMLElement | null>(null);

  useEffect(() => {
    if (!open) return;
    const active = document.activeElement;
    returnFocus.current = !active || active === document.body ? props.anchorRef.current : (active as HTMLElement);
    const surface = surfaceRef.current;
    (surface?.querySelector<HTMLElement>('[role="menuitem"]') ?? surface)?.focus();
    return () => {
      const now = document.activeElement;
      if (!now || now === document.body || surfaceRef.current?.contains(now)) returnFocus.current?.focus();
    };
  }, [open, props.anchorRef]);

  return createPortal(
    <AnimatePresence>{open && <PopoverSurface key="popover" role={role} surfaceRef={surfaceRef} {...props} />}</AnimatePresence>,
    document.body,
  );
}
