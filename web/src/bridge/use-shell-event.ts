import { useEffect, useRef } from "react";
import type { EventName } from "./shell-tables";
import { subscribe } from "./subscribe";

// Calls `handler` with each payload of `event` while the component is mounted. The subscription
// is asynchronous: one that completes only after unmount is ended at once.
export function useShellEvent<T>(event: EventName, handler: (payload: T) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => subscribe<T>(event, (payload) => latest.current(payload)), [event]);
}
