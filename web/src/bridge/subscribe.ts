import { listen } from "./shell";
import type { EventName } from "./shell-tables";

export interface SubscribeOptions {
  // Called once the native side has taken the subscription, unless it was ended before.
  onReady?: () => void;
  // Called when there is no shell or it refuses the subscription.
  onFailure?: (error: unknown) => void;
}

// Calls `handler` with each payload of `event` until the returned function is called. The native
// side takes the subscription asynchronously: one that completes only after the end is ended at
// once, and no payload reaches `handler` after the end.
export function subscribe<T>(event: EventName, handler: (payload: T) => void, options: SubscribeOptions = {}): () => void {
  let active = true;
  let stop: (() => void) | undefined;
  listen<T>(event, (payload) => {
    if (active) handler(payload);
  }).then(
    (unlisten) => {
      if (!active) return unlisten();
      stop = unlisten;
      options.onReady?.();
    },
    (error: unknown) => options.onFailure?.(error),
  );
  return () => {
    active = false;
    stop?.();
  };
}
