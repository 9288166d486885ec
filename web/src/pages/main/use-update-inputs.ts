import { useEffect, useState } from "react";
import { EVENTS, type ReleaseChannel, useShellEvent, getReleaseInfo } from "../../bridge";
import type { UpdaterInputs } from "../../hooks/use-updater";
import { loadSettings } from "../../lib/settings";

// What the main window's update checks go by: nothing is checked until the build says updates are
// on, and beta builds are looked for only once the settings are read.
export function useUpdateInputs(): Required<UpdaterInputs> {
  const [release, setRelease] = useState<{ channel: ReleaseChannel; enabled: boolean }>({
    channel: "stable",
    enabled: false,
  });
  const [betaUpdatesEnabled, setBetaUpdatesEnabled] = useState(false);
  useEffect(() => {
    let mounted = true;
    getReleaseInfo().then(
      (info) => mounted && setRelease({ channel: info.channel, enabled: info.autoUpdateEnabled }),
      () => {},
    );
    return () => {
      mounted = false;
    };
  }, []);
  const readSettings = () =>
    void loadSettings().then(
      (settings) => setBetaUpdatesEnabled(settings.betaUpdatesEnabled),
      () => {},
    );
  useEffect(readSettings, []);
  useShellEvent(EVENTS.settingsUpdated, readSettings);
  return { releaseChannel: release.channel, betaUpdatesEnabled, updatesEnabled: release.enabled };
}
