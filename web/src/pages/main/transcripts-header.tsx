import { Check, FileDown, Search, X } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { EVENTS, useShellEvent, exportTranscripts, getTranscriptCount } from "../../bridge";
import { withErrorBanner } from "../../lib/error-store";
import { cx } from "../../lib/cx";
import { IconButton } from "./icon-button";
import { mainViewStore, useMainView } from "./main-view-store";
import { useFlashMark } from "./use-flash-mark";

const EXPORT_FEEDBACK_MS = 1600;

// Every keystroke goes to the store at once; the list itself waits for the typing to pause.
function SearchField() {
  const query = useMainView((state) => state.transcriptQuery);
  const { setTranscriptQuery } = mainViewStore.getState();
  return (
    <div className="vx-no-drag flex h-7 items-center gap-1.5 rounded-full bg-black/5 px-2.5 dark:bg-white/8">
      <Search aria-hidden className={cx("size-3.5 text-vx-text-mut", query !== "" && "fill-current")} />
      <input
        type="text"
        aria-label="Search transcripts"
        placeholder="Search"
        value={query}
        onChange={(event) => setTranscriptQuery(event.target.value)}
        className="w-24 bg-transparent text-[12px] text-vx-text outline-none placeholder:text-vx-text-mut"
      />
      {query !== "" && (
        <button type="button" aria-label="Clear search" onClick={() => setTranscriptQuery("")} className="text-vx-text-mut hover:text-vx-text">
          <X aria-hidden className="size-3.5" />
        </button>
      )}
    </div>
  );
}

function ExportButton() {
  const [count, setCount] = useState<number>();
  const [running, setRunning] = useState(false);
  const [exported, markExported] = useFlashMark<true>(EXPORT_FEEDBACK_MS);
  const readCount = useCallback(() => {
    void withErrorBanner(getTranscriptCount).then((answer) => answer !== undefined && setCount(answer));
  }, []);
  useEffect(readCount, [readCount]);
  useShellEvent(EVENTS.transcriptUpdated, readCount);

  const empty = count === undefined || count === 0;
  const run = async () => {
    setRunning(true);
    const path = await withErrorBanner(exportTranscripts);
    setRunning(false);
    if (typeof path !== "string") return;
    markExported(true);
  };
  return (
    <>
      <IconButton
        label="Export all transcripts"
        tooltip={empty ? "Nothing to export yet" : "Export all transcripts to Markdown"}
        disabled={empty || running}
        onClick={() => void run()}
      >
        {exported ? <Check aria-hidden /> : <FileDown aria-hidden />}
      </IconButton>
      <span role="status" className="sr-only">
        {exported ? "Transcripts exported" : ""}
      </span>
    </>
  );
}

// What the header carries while the Transcripts view is shown.
export function TranscriptsHeaderControls() {
  return (
    <div className="vx-no-drag flex items-center gap-2">
      <SearchField />
      <ExportButton />
    </div>
  );
}
