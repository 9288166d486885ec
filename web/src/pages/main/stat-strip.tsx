import type { DashboardStats } from "../../bridge";
import { pickedStats } from "./stat-pool";

export interface StatStripProps {
  stats: DashboardStats;
  picks: readonly string[];
}

// The picked statistics side by side, always in the pool's order.
export function StatStrip({ stats, picks }: StatStripProps) {
  return (
    <div
      data-stat-strip=""
      className="flex min-h-[62px] w-full divide-x divide-black/6 overflow-hidden rounded-[18px] border border-black/6 bg-vx-tile dark:divide-white/8 dark:border-white/8"
    >
      {pickedStats(picks).map((kind) => (
        <div key={kind.key} className="flex min-w-0 flex-1 flex-col items-center justify-center px-2 py-3 text-center">
          <span className="truncate text-[17px] font-semibold text-vx-text tabular-nums">{kind.value(stats)}</span>
          <span className="mt-0.5 truncate text-[10px] font-medium text-vx-text-mut">{kind.label}</span>
        </div>
      ))}
    </div>
  );
}
