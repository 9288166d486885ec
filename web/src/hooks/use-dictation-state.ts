import { useEffect, useRef } from "react";
import { EVENTS, type DictationPhase, getDictationState, subscribe } from "../bridge";

export interface DictationStateChange {
  state: DictationPhase;
  message?: string | null;
}

// Hands `onChange` the dictation's state as the page finds it, then each change the native side
// reports, so that a page loaded or reloaded in the middle of a dictation shows it at once rather
// than idle until the next change. The state is read once the subscription is in place, so no
// change falls between the two; a change that arrives before the read's answer is newer, and the
// answer is then dropped. `read` replaces the plain read, to report its failure for instance; a
// read that fails or answers nothing hands over nothing.
export function useDictationState(
  onChange: (change: DictationStateChange) => void,
  read: () => Promise<DictationPhase | undefined> = getDictationState,
): void {
  const latest = useRef(onChange);
  latest.current = onChange;
  const readState = useRef(read);
  readState.current = read;
  useEffect(() => {
    let active = true;
    let changed = false;
    const readOnce = () => {
      readState.current().then(
        (state) => {
          if (active && !changed && state !== undefined) latest.current({ state, message: null });
        },
        () => {},
      );
    };
    const stop = subscribe<DictationStateChange>(
      EVENTS.dictationState,
      (change) => {
        changed = true;
        latest.current(change);
      },
      { onReady: readOnce, onFailure: readOnce },
    );
    return () => {
      active = false;
      stop();
    };
  }, []);
}
