import { captureEvent, countBucket } from "../../../lib/analytics";

export type WordsKind = "vocabulary" | "snippet";

// Only the kind of list and a coarse size leave the page, never the words themselves.
export function recordWordsEdited(kind: WordsKind, count: number): void {
  captureEvent("words_edited", { kind, count_bucket: countBucket(count) });
}
