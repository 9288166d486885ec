import { motion, useReducedMotion } from "motion/react";
import { useEffect, useRef, useState } from "react";
import { type ReleaseNotes, dismissWhatsNew, getReleaseNotes } from "../../bridge";
import { Button } from "../../components/button";
import { EASE_SMOOTH } from "../../lib/motion";
import { useDarkMode } from "../../hooks/use-dark-mode";
import { useWindowClass } from "../../lib/use-window-class";
import { ReleaseMenu } from "./release-menu";
import { ReleaseView } from "./release-view";
import { ProductTitleBar } from "./title-bar";

// Older releases are one link away, in the menu.
const SHOWN_RELEASES = 4;

function dismiss() {
  dismissWhatsNew().catch((error: unknown) => console.error("Failed to dismiss what's new:", error));
}

function useReleaseNotes(): ReleaseNotes[] | null {
  const [releases, setReleases] = useState<ReleaseNotes[] | null>(null);
  useEffect(() => {
    let mounted = true;
    getReleaseNotes().then(
      (answer) => mounted && setReleases(answer),
      (error: unknown) => {
        console.error("Failed to load release notes:", error);
        if (mounted) setReleases([]);
      },
    );
    return () => {
      mounted = false;
    };
  }, []);
  return releases;
}

export function WhatsNewApp() {
  useDarkMode();
  useWindowClass("onboarding-window", "root-and-body");
  const reduceMotion = useReducedMotion();
  const releases = useReleaseNotes();
  const [selectedVersion, setSelectedVersion] = useState<string | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const menuOpenRef = useRef(menuOpen);
  menuOpenRef.current = menuOpen;
  const content = useRef<HTMLDivElement | null>(null);

  const shown = releases?.slice(0, SHOWN_RELEASES) ?? [];
  const selected = shown.find((release) => release.version === selectedVersion) ?? shown[0];

  useEffect(() => {
    content.current?.scrollTo({ top: 0 });
  }, [selected?.version]);

  // With the menu open, Escape belongs to the menu, which closes itself.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !menuOpenRef.current) dismiss();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  const enter = (delay: number, y: number) =>
    reduceMotion
      ? {}
      : { initial: { opacity: 0, y }, animate: { opacity: 1, y: 0 }, transition: { duration: 0.3, ease: EASE_SMOOTH, delay } };

  return (
    <motion.div
      className="vx-onboarding-shell flex size-full flex-col overflow-hidden"
      {...(reduceMotion
        ? {}
        : { initial: { opacity: 0, y: 12 }, animate: { opacity: 1, y: 0 }, transition: { duration: 0.6, ease: EASE_SMOOTH, delay: 0.15 } })}
    >
      <ProductTitleBar>
        {selected && (
          <ReleaseMenu
            releases={shown}
            selected={selected.version}
            open={menuOpen}
            onOpenChange={setMenuOpen}
            onSelect={setSelectedVersion}
          />
        )}
      </ProductTitleBar>
      <motion.div ref={content} className="min-h-0 flex-1 overflow-x-hidden overflow-y-auto" {...enter(0.12, 8)}>
        {releases === null ? (
          <p className="pt-16 text-center text-sm text-vx-text-mut">Loading…</p>
        ) : !selected ? (
          <p className="pt-16 text-center text-sm text-vx-text-mut">No release notes available.</p>
        ) : (
          <div className="mx-auto max-w-[400px] px-8 py-6">
            <ReleaseView key={selected.version} release={selected} />
          </div>
        )}
      </motion.div>
      <motion.footer className="flex justify-end border-t border-black/6 px-4 py-3 dark:border-white/8" {...enter(0.24, 0)}>
        <Button onClick={dismiss}>Open TarnWick</Button>
      </motion.footer>
    </motion.div>
  );
}
