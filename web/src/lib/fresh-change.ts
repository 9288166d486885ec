// One rule for every page that changes a document the native side keeps (the settings, the
// words): a change is applied to the document as it is now, never a copy read earlier saved over
// it. Every read answers a revision and every save names the one it was built on; the native side
// refuses a save whose revision is no longer the document's, and the change is then applied again
// to a fresh read. Other windows, the review panel and the words sync may change the document at
// any time, so a page's copy is only ever a starting point.
import { errorMessage } from "../bridge";

// The native refusals of a save built on an older revision, word for word.
export const STALE_REFUSALS: readonly string[] = [
  "The settings changed since they were read",
  "The words changed since they were read",
];

// Each refusal means that something else landed in between; a page that keeps losing the race
// that often is told so rather than retrying for ever.
const ATTEMPTS = 5;

export function isStaleRefusal(error: unknown): boolean {
  return STALE_REFUSALS.includes(errorMessage(error));
}

export interface FreshChange<D, A> {
  // The document as the native side holds it now, revision included; rejects when it cannot be
  // read, and then nothing is saved.
  read(): Promise<D>;
  // Sends the changed document; rejects with the native text.
  save(next: D): Promise<A>;
  // The page's one change, applied to whatever copy is current.
  change(current: D): D;
  // A copy the page already holds with its revision (a save's answer); read first without one.
  base?: D | null;
}

// Applies the change and answers the save's answer. A failed read, any refusal but a stale one,
// and a stale refusal after the last attempt reject with their message.
export async function applyFreshChange<D, A>({ read, save, change, base }: FreshChange<D, A>): Promise<A> {
  let current = base ?? (await read());
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await save(change(current));
    } catch (failure) {
      if (attempt >= ATTEMPTS || !isStaleRefusal(failure)) throw failure;
      current = await read();
    }
  }
}
