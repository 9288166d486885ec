import { useCallback, useEffect, useRef, useState } from "react";
import { EVENTS, type TranscriptPage, type TranscriptRecord, useShellEvent, getTranscriptHistory, searchTranscripts } from "../../bridge";
import { reportError, withErrorBanner } from "../../lib/error-store";
import { mainViewStore, useMainView } from "./main-view-store";
import { appendPage, mergeRefreshed, TRANSCRIPT_PAGE_SIZE } from "./transcript-list";

export const SEARCH_DEBOUNCE_MS = 200;

function requestTranscripts(query: string, offset: number, limit = TRANSCRIPT_PAGE_SIZE): Promise<TranscriptPage> {
  return query === "" ? getTranscriptHistory(limit, offset) : searchTranscripts(query, limit, offset);
}

function fetchTranscripts(query: string, offset: number, limit = TRANSCRIPT_PAGE_SIZE): Promise<TranscriptPage | undefined> {
  return withErrorBanner(() => requestTranscripts(query, offset, limit));
}

// Until a first page has answered the list has nothing to say about the history: it is loading,
// or the load failed with a message.
export type FirstLoad = { state: "loading" } | { state: "failed"; message: string } | { state: "loaded" };

// The search text as the list follows it: trimmed, and only once the typing has paused.
function useEffectiveQuery(): string {
  const typed = useMainView((state) => state.transcriptQuery);
  const [effective, setEffective] = useState(() => typed.trim());
  useEffect(() => {
    const timer = setTimeout(() => setEffective(typed.trim()), SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [typed]);
  return effective;
}

export interface TranscriptList {
  firstLoad: FirstLoad;
  query: string;
  items: TranscriptRecord[];
  total: number;
  loadingMore: boolean;
  loadMore(): void;
  replace(item: TranscriptRecord): void;
  remove(id: number): void;
}

// The loaded transcripts of the current query. Every answer belongs to the query it was asked
// for and is dropped once the query has changed; of overlapping refreshes only the latest applies.
export function useTranscriptList(): TranscriptList {
  const query = useEffectiveQuery();
  const [items, setItems] = useState<TranscriptRecord[]>([]);
  const [total, setTotal] = useState(0);
  const [loadingMore, setLoadingMore] = useState(false);
  const current = useRef({ query, items, total });
  current.current = { query, items, total };
  const refreshGeneration = useRef(0);

  const [firstLoad, setFirstLoad] = useState<FirstLoad>({ state: "loading" });
  const markLoaded = () => setFirstLoad((was) => (was.state === "loaded" ? was : { state: "loaded" }));

  useEffect(() => {
    let superseded = false;
    requestTranscripts(query, 0).then(
      (page) => {
        if (superseded) return;
        markLoaded();
        setItems(page.items);
        setTotal(page.total);
        const { selectedTranscriptId, setSelectedTranscriptId } = mainViewStore.getState();
        if (selectedTranscriptId !== null && !page.items.some((item) => item.id === selectedTranscriptId)) {
          setSelectedTranscriptId(null);
        }
      },
      (error: unknown) => {
        const message = reportError(error);
        if (!superseded) setFirstLoad((was) => (was.state === "loaded" ? was : { state: "failed", message }));
      },
    );
    return () => {
      superseded = true;
    };
  }, [query]);

  useShellEvent(EVENTS.transcriptUpdated, () => {
    const generation = ++refreshGeneration.current;
    const before = current.current;
    void fetchTranscripts(before.query, 0, Math.max(before.items.length, TRANSCRIPT_PAGE_SIZE)).then((page) => {
      if (!page || current.current.query !== before.query || generation !== refreshGeneration.current) return;
      markLoaded();
      const added = Math.max(0, page.total - before.total);
      setItems((loaded) => mergeRefreshed(loaded, page.items, added));
      setTotal(page.total);
    });
  });

  const loadMore = useCallback(() => {
    const before = current.current;
    setLoadingMore(true);
    void fetchTranscripts(before.query, before.items.length).then((page) => {
      setLoadingMore(false);
      if (!page || current.current.query !== before.query) return;
      setItems((loaded) => appendPage(loaded, page.items));
      setTotal(page.total);
    });
  }, []);

  const replace = useCallback((updated: TranscriptRecord) => {
    setItems((loaded) => loaded.map((item) => (item.id === updated.id ? updated : item)));
  }, []);
  const remove = useCallback((id: number) => {
    setItems((loaded) => loaded.filter((item) => item.id !== id));
    setTotal((count) => Math.max(0, count - 1));
  }, []);

  return { firstLoad, query, items, total, loadingMore, loadMore, replace, remove };
}
