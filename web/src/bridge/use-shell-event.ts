import { useEffect, useRef } from "react";
import { listen } from "../bridge/shell";

// Calls `handler` with each payload of `event` while the component is mounted. The subscription
// is asynchronous: one that completes only after unmount is ended at once.
export function useShellEvent<T>(event: string, handler: (payload: T) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    let mounted = true;
    let stop: (() => void) | undefined;
    listen<T>(event, (payload) => {
      if (mounted) latest.current(payload);
    }).then(
      (unlisten) => (mounted ? (stop = unlisten) : unlisten()),
      () => {},
    );
    return () => {
      mounted = false;
      stop?.();
    };
  }, [event]);
}
