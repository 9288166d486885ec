// The pages' product analytics: a thin wrapper over the PostHog client. Without a project key the
// client is never loaded and nothing leaves the machine; the wrapper then only remembers whether
// the user opted in. Each page document has its own wrapper.
import type { PostHog } from "posthog-js";

export type AnalyticsProperties = Record<string, string | number | boolean>;

// Every operation the pages ask for, as the page tests' recorder receives it.
export type AnalyticsCall =
  | { op: "init"; enabled: boolean }
  | { op: "capture"; event: string; properties: AnalyticsProperties }
  | { op: "identify"; userId: string }
  | { op: "reset" }
  | { op: "opt_in" }
  | { op: "opt_out" };

export interface AnalyticsRecorder {
  record(call: AnalyticsCall): void;
}

declare global {
  interface Window {
    // Installed before the page's scripts by the page tests; absent in the app.
    __TARNWICK_ANALYTICS__?: AnalyticsRecorder;
  }
}

const PROJECT_KEY: string = import.meta.env.VITE_TARNWICK_ANALYTICS_KEY ?? "";

let enabled = true;
let client: Promise<PostHog> | null = null;

function loadClient(optedIn: boolean): Promise<PostHog> {
  return import("posthog-js").then(({ default: posthog }) => {
    posthog.init(PROJECT_KEY, {
      autocapture: false,
      capture_pageview: false,
      persistence: "memory",
      opt_out_capturing_by_default: !optedIn,
    });
    return posthog;
  });
}

function perform(call: AnalyticsCall, act: (posthog: PostHog) => void): void {
  globalThis.window?.__TARNWICK_ANALYTICS__?.record(call);
  // Calls keep their order: each waits on the same loaded client.
  client?.then(act, () => {});
}

export function initAnalytics(optedIn: boolean): void {
  enabled = optedIn;
  globalThis.window?.__TARNWICK_ANALYTICS__?.record({ op: "init", enabled: optedIn });
  if (PROJECT_KEY === "") return;
  if (client === null) client = loadClient(optedIn);
  else client.then((posthog) => (optedIn ? posthog.opt_in_capturing() : posthog.opt_out_capturing()), () => {});
}

export function captureEvent(event: string, properties: AnalyticsProperties = {}): void {
  // The client drops captures itself while the user has opted out.
  perform({ op: "capture", event, properties }, (posthog) => posthog.capture(event, properties));
}

export function identifyUser(userId: string): void {
  perform({ op: "identify", userId }, (posthog) => posthog.identify(userId));
}

export function resetAnalytics(): void {
  perform({ op: "reset" }, (posthog) => posthog.reset());
}

export function optInAnalytics(): void {
  enabled = true;
  perform({ op: "opt_in" }, (posthog) => posthog.opt_in_capturing());
}

export function optOutAnalytics(): void {
  enabled = false;
  perform({ op: "opt_out" }, (posthog) => posthog.opt_out_capturing());
}

export function analyticsEnabled(): boolean {
  return enabled;
}

// Counts are sent only as a coarse bucket; an empty list counts with the smallest one.
export function countBucket(count: number): "1-5" | "6-20" | "20+" {
  if (count <= 5) return "1-5";
  if (count <= 20) return "6-20";
  return "20+";
}
