import { useCallback, useEffect, useRef, useState } from "react";

// A short-lived mark on one item (copied, exported): a new mark restarts the period, and an older
// period ending never clears a newer mark.
export function useFlashMark<K>(durationMs: number): [K | null, (key: K) => void] {
  const [marked, setMarked] = useState<K | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const mark = useCallback(
    (key: K) => {
      clearTimeout(timer.current);
      setMarked(key);
      timer.current = setTimeout(() => setMarked(null), durationMs);
    },
    [durationMs],
  );
  return [marked, mark];
}

// The pages' own clipboard access; a refusal is answered false and shown nowhere.
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
