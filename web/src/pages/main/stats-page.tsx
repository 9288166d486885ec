import { Share, User } from "lucide-react";
import { useEffect, useState } from "react";
import type { AuthStatus, DashboardStats } from "../../bridge";
import { IdenticonAvatar } from "../../components/identicon-avatar";
import { useAuthStatus } from "../../hooks/use-auth-status";
import { formatNumber } from "../../lib/format";
import { loadSettings } from "../../lib/settings";
import { ActivitySharePanel } from "./activity-share-panel";
import { IconButton } from "./icon-button";
import { mainViewStore, useMainView } from "./main-view-store";
import { shareIdentity } from "./share-identity";
import { StatPicker } from "./stat-picker";
import { formatDuration } from "./stat-pool";
import { StatStrip } from "./stat-strip";
import { useHomeStatPicks } from "./use-home-stat-picks";
import { fetchLifetimeStats } from "./use-stats";
import { YearHeatmap } from "./year-heatmap";

export function averageSessionLength(stats: Pick<DashboardStats, "dictationCount" | "minutesRecorded">): string {
  if (stats.dictationCount <= 0) return "0s";
  return formatDuration((stats.minutesRecorded * 60) / stats.dictationCount);
}

function Identity({ account }: { account: AuthStatus | null }) {
  const signedIn = account?.kind === "signedIn" ? account : null;
  return (
    <div className="flex flex-col items-center gap-1.5">
      {signedIn ? (
        <IdenticonAvatar seed={signedIn.email} avatarUrl={signedIn.avatarUrl} size={56} alt={signedIn.name} />
      ) : (
        <span className="flex size-14 items-center justify-center rounded-full bg-[#7c49d7]">
          <User aria-hidden className="size-7 fill-white text-white" />
        </span>
      )}
      <p className="font-display text-[17px] font-semibold text-vx-text">{signedIn ? signedIn.email || "Signed in" : "Guest"}</p>
      {signedIn?.username && <p className="text-[13px] text-vx-text-mut">@{signedIn.username}</p>}
    </div>
  );
}

// The lifetime statistics, loaded once per visit: identity, picked stats, the year's activity and
// a few insights, with the share dialog above them while it is open.
export function StatsPage() {
  const [stats, setStats] = useState<DashboardStats>();
  const [vocabularySize, setVocabularySize] = useState(0);
  const [picks, setPicks] = useHomeStatPicks();
  const account = useAuthStatus();
  const shareOpen = useMainView((state) => state.activityShareOpen);

  useEffect(() => {
    let mounted = true;
    void fetchLifetimeStats().then((answer) => mounted && answer && setStats(answer));
    void loadSettings().then((settings) => mounted && setVocabularySize(settings.vocabulary.length));
    return () => {
      mounted = false;
    };
  }, []);

  if (!stats) return <p className="flex min-h-[60vh] items-center justify-center text-[13px] text-vx-text-mut">Loading stats…</p>;
  const { setActivityShareOpen } = mainViewStore.getState();
  const insights: [string, string][] = [
    ["Average session", averageSessionLength(stats)],
    ["Vocabulary size", String(vocabularySize)],
    ["Total dictations", formatNumber(stats.dictationCount)],
    ["Minutes recorded", formatNumber(stats.minutesRecorded)],
  ];
  return (
    <div className="flex flex-col gap-6">
      <Identity account={account} />
      <div className="flex items-center justify-end gap-2">
        <StatPicker picks={picks} onChange={setPicks} />
        <IconButton label="Share your activity" tooltip="Share your activity" onClick={() => setActivityShareOpen(true)}>
          <Share aria-hidden />
        </IconButton>
      </div>
      <StatStrip stats={stats} picks={picks} />
      <YearHeatmap days={stats.yearHeatmap} />
      <section>
        <h2 className="text-[13px] font-semibold text-vx-text">Activity insights</h2>
        <dl className="mt-2.5 flex flex-col gap-2.5">
          {insights.map(([label, value]) => (
            <div key={label} className="flex justify-between text-[13px]">
              <dt className="text-vx-text-mut">{label}</dt>
              <dd className="font-medium text-vx-text">{value}</dd>
            </div>
          ))}
        </dl>
      </section>
      {shareOpen && (
        <ActivitySharePanel stats={stats} picks={picks} identity={shareIdentity(account)} onClose={() => setActivityShareOpen(false)} />
      )}
    </div>
  );
}
