import { captureEvent, optInAnalytics, optOutAnalytics } from "../../../lib/analytics";

// The choice itself is recorded while analytics is on: opting in comes before the event, the
// event before opting out.
export function recordAnalyticsChoice(enabled: boolean): void {
  if (enabled) optInAnalytics();
  captureEvent("analytics_toggled", { enabled });
  if (!enabled) optOutAnalytics();
}
