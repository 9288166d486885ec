import { useCallback, useRef } from "react";
import { type DashboardStats, getStatsForRange } from "../../bridge";
import { withErrorBanner } from "../../lib/error-store";
import { toLocalDateKey } from "../../lib/format";
import { ALL_TIME_START } from "./stat-pool";

// The lifetime statistics up to today's local date; a failure shows in the banner and answers nothing.
export function fetchLifetimeStats(): Promise<DashboardStats | undefined> {
  return withErrorBanner(() => getStatsForRange(ALL_TIME_START, toLocalDateKey(new Date())));
}

// Numbers each load, so that only the latest one started may apply its answers.
export function useLatestLoad(): () => () => boolean {
  const latest = useRef(0);
  return useCallback(() => {
    const generation = ++latest.current;
    return () => generation === latest.current;
  }, []);
}
