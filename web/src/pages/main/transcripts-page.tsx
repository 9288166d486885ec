import { LoaderCircle } from "lucide-react";
import { AnimatePresence, motion, useReducedMotion } from "motion/react";
import { useState } from "react";
import { type TranscriptRecord, cleanupTranscript, deleteTranscript, retryTranscript } from "../../bridge";
import { withErrorBanner } from "../../lib/error-store";
import { TRANSITION_SMOOTH } from "../../lib/motion";
import { mainViewStore, useMainView } from "./main-view-store";
import { TranscriptDetail } from "./transcript-detail";
import { matchesText } from "./transcript-list";
import { TranscriptRow, type RowWording } from "./transcript-row";
import { copyText, useFlashMark } from "./use-flash-mark";
import { useTranscriptList, type FirstLoad } from "./use-transcript-list";

const COPY_FEEDBACK_MS = 1200;
const WORDING: RowWording = { retryLabel: "Retry", noRecording: "Recording no longer available" };

// One pending action per kind; each holds a single transcript id, and finishing clears it only
// while it still names that transcript.
function usePendingMark(): [number | null, (id: number, action: () => Promise<void>) => Promise<void>] {
  const [marked, setMarked] = useState<number | null>(null);
  const run = async (id: number, action: () => Promise<void>) => {
    setMarked(id);
    try {
      await action();
    } finally {
      setMarked((current) => (current === id ? null : current));
    }
  };
  return [marked, run];
}

// What the view says before a first page has answered: that it is loading, or why it failed.
function FirstLoadNote({ firstLoad }: { firstLoad: Exclude<FirstLoad, { state: "loaded" }> }) {
  if (firstLoad.state === "loading") {
    return (
      <p role="status" className="flex items-center justify-center gap-2 py-10 text-[13px] text-vx-text-mut">
        <LoaderCircle aria-hidden className="size-4 animate-spin" />
        Loading transcripts…
      </p>
    );
  }
  return (
    <div className="flex flex-col items-center gap-1 py-10 text-center text-[13px]">
      <p className="font-medium text-vx-text">Couldn't load your transcripts.</p>
      <p className="text-destructive">{firstLoad.message}</p>
    </div>
  );
}

function EmptyList({ query }: { query: string }) {
  return (
    <p className="py-10 text-center text-[13px] text-vx-text-mut">
      {query === ""
        ? "You haven't dictated anything yet. History will appear here after your first dictation."
        : `No transcripts match “${query}”.`}
    </p>
  );
}

// Every stored dictation, newest first, paged, searchable, with one transcript opened in full.
export function TranscriptsPage() {
  const list = useTranscriptList();
  const selectedId = useMainView((state) => state.selectedTranscriptId);
  const [copiedId, markCopied] = useFlashMark<number>(COPY_FEEDBACK_MS);
  const [retryingId, runRetry] = usePendingMark();
  const [cleaningId, runCleanup] = usePendingMark();
  const [deletingId, runDelete] = usePendingMark();
  const reduceMotion = useReducedMotion();
  const { setSelectedTranscriptId } = mainViewStore.getState();

  const copy = async (item: TranscriptRecord) => {
    if (await copyText(item.finalText)) markCopied(item.id);
  };
  // Each action names the row as it was read, its recording session with its id: the history may
  // have given the id to another dictation since.
  const retry = (item: TranscriptRecord) =>
    runRetry(item.id, async () => {
      const updated = await withErrorBanner(() => retryTranscript(item.id, item.sessionId));
      if (updated) list.replace(updated);
    });
  const cleanUp = (item: TranscriptRecord) =>
    runCleanup(item.id, async () => {
      const updated = await withErrorBanner(() => cleanupTranscript(item.id, item.sessionId));
      if (updated) list.replace(updated);
    });
  const remove = (item: TranscriptRecord) =>
    runDelete(item.id, async () => {
      const deleted = await withErrorBanner(async () => {
        await deleteTranscript(item.id, item.sessionId);
        return true;
      });
      if (!deleted) return;
      list.remove(item.id);
      setSelectedTranscriptId(null);
    });

  const selected = list.items.find((item) => item.id === selectedId);
  const nowSeconds = Date.now() / 1000;
  const slide = (offset: number) => (reduceMotion ? undefined : { opacity: 0, x: offset });

  return (
    <div className="flex flex-col gap-3">
      <p className="text-[13px] text-vx-text-mut">Everything you've dictated</p>
      {list.query !== "" && <p className="sr-only">{matchesText(list.total)}</p>}
      {list.firstLoad.state !== "loaded" ? (
        <FirstLoadNote firstLoad={list.firstLoad} />
      ) : list.items.length === 0 ? (
        <EmptyList query={list.query} />
      ) : (
        <AnimatePresence mode="wait" initial={false}>
          {selected ? (
            <motion.div
              key={`detail-${selected.id}`}
              initial={slide(8)}
              animate={{ opacity: 1, x: 0 }}
              exit={slide(8)}
              transition={reduceMotion ? { duration: 0 } : TRANSITION_SMOOTH}
            >
              <TranscriptDetail
                item={selected}
                nowSeconds={nowSeconds}
                copied={copiedId === selected.id}
                retrying={retryingId === selected.id}
                cleaning={cleaningId === selected.id}
                deleting={deletingId === selected.id}
                onBack={() => setSelectedTranscriptId(null)}
                onCopy={() => void copy(selected)}
                onRetry={() => void retry(selected)}
                onCleanUp={() => void cleanUp(selected)}
                onDelete={() => void remove(selected)}
              />
            </motion.div>
          ) : (
            <motion.div
              key="list"
              initial={slide(-8)}
              animate={{ opacity: 1, x: 0 }}
              exit={slide(-8)}
              transition={reduceMotion ? { duration: 0 } : TRANSITION_SMOOTH}
              className="flex flex-col gap-3"
            >
              <div className="divide-y divide-black/6 overflow-hidden rounded-[18px] border border-black/6 bg-vx-card dark:divide-white/8 dark:border-white/8">
                {list.items.map((item) => (
                  <TranscriptRow
                    key={item.id}
                    item={item}
                    nowSeconds={nowSeconds}
                    wording={WORDING}
                    copied={copiedId === item.id}
                    retrying={retryingId === item.id}
                    onOpen={() => setSelectedTranscriptId(item.id)}
                    onCopy={() => void copy(item)}
                    onRetry={() => void retry(item)}
                  />
                ))}
              </div>
              {list.items.length < list.total && (
                <button
                  type="button"
                  disabled={list.loadingMore}
                  onClick={list.loadMore}
                  className="w-full rounded-[14px] bg-black/4 py-2.5 text-[12px] font-medium text-vx-text hover:bg-black/6 disabled:opacity-60 dark:bg-white/6 dark:hover:bg-white/9"
                >
                  {list.loadingMore ? "Loading" : `Load more (${list.total - list.items.length} older)`}
                </button>
              )}
            </motion.div>
          )}
        </AnimatePresence>
      )}
    </div>
  );
}
