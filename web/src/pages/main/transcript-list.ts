// How freshly fetched pages of transcripts join the rows already loaded.
import type { TranscriptRecord } from "../../bridge";

export const TRANSCRIPT_PAGE_SIZE = 20;

// A refetch of the loaded window after a change: when the history grew, the oldest loaded rows
// were pushed past the window, so as many of them as were added are kept below it. When it did
// not grow (or shrank) the window alone is right, so rows deleted elsewhere go.
export function mergeRefreshed(
  current: readonly TranscriptRecord[],
  fetched: readonly TranscriptRecord[],
  added: number,
): TranscriptRecord[] {
  if (added <= 0) return [...fetched];
  const fetchedIds = new Set(fetched.map((item) => item.id));
  const pushedOut = current.filter((item) => !fetchedIds.has(item.id));
  return [...fetched, ...pushedOut.slice(-added)];
}

// A further page, without the rows that moved into it from the ones already loaded.
export function appendPage(current: readonly TranscriptRecord[], next: readonly TranscriptRecord[]): TranscriptRecord[] {
  const loaded = new Set(current.map((item) => item.id));
  return [...current, ...next.filter((item) => !loaded.has(item.id))];
}

export function matchesText(total: number): string {
  return `${total} ${total === 1 ? "transcript matches" : "transcripts match"}`;
}
