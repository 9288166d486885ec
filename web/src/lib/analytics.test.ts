import { describe, expect, it } from "vitest";
import {
  analyticsEnabled,
  captureEvent,
  countBucket,
  initAnalytics,
  optInAnalytics,
  optOutAnalytics,
  type AnalyticsCall,
} from "./analytics";

describe("countBucket", () => {
  it.each([
    [0, "1-5"],
    [1, "1-5"],
    [5, "1-5"],
    [6, "6-20"],
    [20, "6-20"],
    [21, "20+"],
    [500, "20+"],
  ])("puts %i into %s", (count, bucket) => {
    expect(countBucket(count)).toBe(bucket);
  });
});

describe("analytics wrapper without a project key", () => {
  it("remembers the opt-in flag and hands every call to the recorder in order", () => {
    const calls: AnalyticsCall[] = [];
    window.__TARNWICK_ANALYTICS__ = { record: (call) => void calls.push(call) };
    initAnalytics(false);
    expect(analyticsEnabled()).toBe(false);
    optInAnalytics();
    expect(analyticsEnabled()).toBe(true);
    captureEvent("analytics_toggled", { enabled: true });
    optOutAnalytics();
    expect(analyticsEnabled()).toBe(false);
    expect(calls).toEqual([
      { op: "init", enabled: false },
      { op: "opt_in" },
      { op: "capture", event: "analytics_toggled", properties: { enabled: true } },
      { op: "opt_out" },
    ]);
    delete window.__TARNWICK_ANALYTICS__;
  });
});
