import { List, Share } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { EVENTS, type DashboardStats, type TranscriptRecord, useShellEvent, getTranscriptHistory, retryTranscript } from "../../bridge";
import { formatAccelerator, inlineShortcut } from "../../lib/accelerator";
import { withErrorBanner } from "../../lib/error-store";
import { defaultSettings } from "../../lib/settings";
import { IconButton } from "./icon-button";
import { mainViewStore } from "./main-view-store";
import { StatPicker } from "./stat-picker";
import { StatStrip } from "./stat-strip";
import { TranscriptRow, type RowWording } from "./transcript-row";
import { useHomeStatPicks } from "./use-home-stat-picks";
import { copyText, useFlashMark } from "./use-flash-mark";
import { fetchLifetimeStats, useLatestLoad } from "./use-stats";

const RECENT_COUNT = 3;
const COPY_FEEDBACK_MS = 1200;
const WORDING: RowWording = { retryLabel: "Retry transcript", noRecording: "Recording unavailable" };

// Always the default shortcut, whatever is configured.
function GetStarted() {
  return (
    <p className="px-4 py-5 text-[13px] leading-6 text-vx-text-mut">
      Press{" "}
      <kbd className="mx-0.5 inline-flex h-6 items-center rounded-[6px] bg-[#1c1c1e] px-1.5 font-sans text-[11px] font-medium text-[#d8d8dc] dark:bg-[#2a2a2c] dark:text-[#f2f2f2]">
        {inlineShortcut(formatAccelerator(defaultSettings.shortcut), " ")}
      </kbd>{" "}
      in any app and start talking. Your words land where your cursor is.
    </p>
  );
}

// The three latest dictations and the picked lifetime statistics; reloaded whenever a
// transcript changes.
export function HomePage() {
  const [recent, setRecent] = useState<TranscriptRecord[]>([]);
  const [stats, setStats] = useState<DashboardStats>();
  const [retryingId, setRetryingId] = useState<number | null>(null);
  const [copiedId, markCopied] = useFlashMark<number>(COPY_FEEDBACK_MS);
  const [picks, setPicks] = useHomeStatPicks();
  const startLoad = useLatestLoad();

  const load = useCallback(() => {
    const isLatest = startLoad();
    void Promise.all([withErrorBanner(() => getTranscriptHistory(RECENT_COUNT, 0)), fetchLifetimeStats()]).then(
      ([page, lifetime]) => {
        if (!isLatest()) return;
        if (page) setRecent(page.items);
        if (lifetime) setStats(lifetime);
      },
    );
  }, [startLoad]);
  useEffect(load, [load]);
  useShellEvent(EVENTS.panelRefresh, load);

  const copy = async (item: TranscriptRecord) => {
    if (await copyText(item.finalText)) markCopied(item.id);
  };
  // The row is named as it was read, with its recording session: the id alone may be another
  // dictation's by now.
  const retry = async ({ id, sessionId }: TranscriptRecord) => {
    setRetryingId(id);
    const updated = await withErrorBanner(() => retryTranscript(id, sessionId));
    setRetryingId((marked) => (marked === id ? null : marked));
    if (!updated) return;
    setRecent((rows) => rows.map((row) => (row.id === id ? updated : row)));
    const lifetime = await fetchLifetimeStats();
    if (lifetime) setStats(lifetime);
  };
  const nowSeconds = Date.now() / 1000;
  const store = mainViewStore.getState();

  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-center justify-between">
        <h2 className="text-[13px] font-semibold text-vx-text">{recent.length > 0 ? "Recent transcripts" : "Get started"}</h2>
        {recent.length > 0 && (
          <IconButton label="Open all transcripts" onClick={() => store.setActiveView("transcript")}>
            <List aria-hidden />
          </IconButton>
        )}
      </div>
      <div className="divide-y divide-black/6 overflow-hidden rounded-[18px] border border-black/6 bg-vx-card dark:divide-white/8 dark:border-white/8">
        {recent.length > 0 ? (
          recent.map((item) => (
            <TranscriptRow
              key={item.id}
              item={item}
              nowSeconds={nowSeconds}
              wording={WORDING}
              copied={copiedId === item.id}
              retrying={retryingId === item.id}
              onOpen={() => store.openTranscript(item.id)}
              onCopy={() => void copy(item)}
              onRetry={() => void retry(item)}
            />
          ))
        ) : (
          <GetStarted />
        )}
      </div>
      {stats && (
        <>
          <div className="flex items-center justify-end gap-2">
            <StatPicker picks={picks} onChange={setPicks} />
            <IconButton
              label="Share your activity"
              tooltip="Share your activity"
              onClick={() => {
                store.setActivityShareOpen(true);
                store.setActiveView("stats");
              }}
            >
              <Share aria-hidden />
            </IconButton>
          </div>
          <button type="button" className="block w-full text-left" onClick={() => store.setActiveView("stats")}>
            <StatStrip stats={stats} picks={picks} />
          </button>
        </>
      )}
    </div>
  );
}
