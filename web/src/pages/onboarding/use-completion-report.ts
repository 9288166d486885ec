import { useEffect, useRef } from "react";
import { captureEvent, initAnalytics } from "../../lib/analytics";
import { getPermissionStatus } from "../../bridge";
import { loadSettings } from "../../lib/settings";
import type { Step } from "./steps";

const orNothing = <T>(answer: Promise<T>): Promise<T | undefined> => answer.catch(() => undefined);

// Reports the finished setup, with what the user granted on the way, once per page load.
export function useCompletionReport(step: Step | null): void {
  const reported = useRef(false);
  useEffect(() => {
    if (step !== "done" || reported.current) return;
    reported.current = true;
    void Promise.all([orNothing(loadSettings()), orNothing(getPermissionStatus())]).then(([settings, permissions]) => {
      initAnalytics(settings?.analyticsEnabled ?? true);
      captureEvent("onboarding_completed", {
        granted_mic: permissions?.mic === "granted",
        granted_accessibility: permissions?.accessibility ?? false,
      });
    });
  }, [step]);
}
