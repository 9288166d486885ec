import { FileText, Mic, Search, type LucideIcon } from "lucide-react";
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { type TranscriptRecord, searchTranscripts, startDictation } from "../../bridge";
import { withErrorBanner } from "../../lib/error-store";
import { EASE_SMOOTH } from "../../lib/motion";
import { cx } from "../../lib/cx";
import { mainViewStore } from "./main-view-store";
import {
  highlightedIndex,
  movedSelection,
  paletteGroups,
  SEARCH_DELAY_MS,
  SEARCH_LIMIT,
  type PaletteItem,
} from "./palette-items";
import { viewEntry } from "./views";

export interface SearchPaletteProps {
  open: boolean;
  onClose(): void;
}

function itemIcon(item: PaletteItem): LucideIcon {
  if (item.action.kind === "dictate") return Mic;
  if (item.view) return viewEntry(item.view).icon;
  return FileText;
}

// The transcripts matching the trimmed query, searched once the typing pauses. An answer for a
// query that has since changed, or arriving after the palette closed, is dropped.
function useTranscriptHits(query: string): TranscriptRecord[] {
  const [results, setResults] = useState<TranscriptRecord[]>([]);
  useEffect(() => {
    const needle = query.trim();
    if (needle === "") {
      setResults([]);
      return;
    }
    let current = true;
    const timer = setTimeout(() => {
      void withErrorBanner(() => searchTranscripts(needle, SEARCH_LIMIT, 0)).then((page) => {
        if (current && page) setResults(page.items);
      });
    }, SEARCH_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [query]);
  return results;
}

function PaletteBox({ onClose }: { onClose(): void }) {
  const [query, setQuery] = useState("");
  const [selection, setSelection] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const results = useTranscriptHits(query);
  const groups = useMemo(() => paletteGroups(query, results), [query, results]);
  const items = groups.flatMap((group) => group.items);
  const highlighted = highlightedIndex(selection, items.length);
  const reduceMotion = useReducedMotion();

  useEffect(() => {
    const timer = setTimeout(() => input.current?.focus(), 0);
    return () => clearTimeout(timer);
  }, []);

  const run = (item: PaletteItem) => {
    const store = mainViewStore.getState();
    switch (item.action.kind) {
      case "dictate":
        onClose();
        startDictation().catch(() => {});
        return;
      case "view":
        store.setActiveView(item.action.view);
        break;
      case "transcript":
        store.setTranscriptQuery(query.trim());
        store.setActiveView("transcript");
        break;
    }
    onClose();
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const step = event.key === "ArrowDown" ? 1 : event.key === "ArrowUp" ? -1 : 0;
    if (event.key === "Escape") {
      event.preventDefault();
      onClose();
    } else if (items.length === 0) {
      return;
    } else if (step !== 0) {
      event.preventDefault();
      setSelection(movedSelection(highlighted, items.length, step));
    } else if (event.key === "Enter") {
      event.preventDefault();
      run(items[highlighted]!);
    }
  };

  let index = 0;
  return (
    <div className="pointer-events-none absolute inset-x-0 top-[88px] flex justify-center">
    <motion.div
      role="dialog"
      aria-modal="true"
      aria-label="Search"
      onKeyDown={onKeyDown}
      initial={reduceMotion ? { opacity: 0 } : { opacity: 0, y: -8, scale: 0.98 }}
      animate={{ opacity: 1, y: 0, scale: 1 }}
      transition={{ duration: 0.18, ease: EASE_SMOOTH }}
      className="pointer-events-auto flex max-h-[400px] w-[480px] flex-col overflow-hidden rounded-2xl border border-black/8 bg-vx-card shadow-2xl dark:border-white/10"
    >
      <div className="flex h-12 shrink-0 items-center gap-2.5 border-b border-black/6 px-4 dark:border-white/8">
        <Search aria-hidden className="size-4 text-vx-text-mut" />
        <input
          ref={input}
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setSelection(0);
          }}
          placeholder="Search transcripts and views"
          aria-label="Search transcripts and views"
          className="min-w-0 flex-1 bg-transparent text-sm text-vx-text outline-none placeholder:text-vx-text-faint"
        />
        <kbd className="rounded-md bg-vx-tile px-1.5 py-0.5 font-sans text-[10px] text-vx-text-mut">esc</kbd>
      </div>
      <div role="listbox" aria-label="Results" className="scrollbar-none min-h-0 flex-1 overflow-y-auto p-1.5">
        {items.length === 0 && (
          <p className="px-3 py-6 text-center text-sm text-vx-text-mut">Nothing matches "{query.trim()}".</p>
        )}
        {groups.map((group) => (
          <div key={group.title} role="group" aria-label={group.title}>
            <p className="px-2.5 pt-2 pb-1 text-[11px] font-semibold text-vx-text-faint">{group.title}</p>
            {group.items.map((item) => {
              const position = index++;
              const Icon = itemIcon(item);
              return (
                <div
                  key={item.key}
                  role="option"
                  aria-selected={position === highlighted}
                  onMouseMove={() => setSelection(position)}
                  onClick={() => run(item)}
                  className={cx(
                    "flex h-9 cursor-default items-center gap-2.5 rounded-[10px] px-2.5 text-[13px] text-vx-text",
                    position === highlighted && "bg-black/6 dark:bg-white/9",
                  )}
                >
                  <Icon aria-hidden className="size-4 shrink-0 text-vx-text-mut" />
                  <span className="min-w-0 flex-1 truncate">{item.title}</span>
                  {item.note && <span className="shrink-0 text-xs text-vx-text-faint">{item.note}</span>}
                </div>
              );
            })}
          </div>
        ))}
      </div>
    </motion.div>
    </div>
  );
}

// Every opening starts afresh: the box is mounted anew each time.
export function SearchPalette({ open, onClose }: SearchPaletteProps) {
  return (
    <AnimatePresence>
      {open && (
        <motion.div
          key="palette"
          className="fixed inset-0 z-50"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          transition={{ duration: 0.15 }}
        >
          <button type="button" aria-label="Close search" onClick={onClose} className="absolute inset-0 bg-black/25" />
          <PaletteBox onClose={onClose} />
        </motion.div>
      )}
    </AnimatePresence>
  );
}
