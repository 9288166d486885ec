// Runs in the page before any of its scripts and keeps every operation the pages ask of their
// analytics wrapper. It must stay self-contained: Playwright sends only this function's source.
import type { AnalyticsCall } from "../src/lib/analytics";

declare global {
  interface Window {
    __analyticsCalls?: AnalyticsCall[];
  }
}

export function installAnalyticsRecorder(): void {
  const calls: AnalyticsCall[] = [];
  window.__analyticsCalls = calls;
  window.__TARNWICK_ANALYTICS__ = { record: (call) => void calls.push(structuredClone(call)) };
}
