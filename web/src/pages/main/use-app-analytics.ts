import { useEffect } from "react";
import { type AuthStatus, EVENTS, getAppVersion, getAuthStatus, getReleaseInfo, useShellEvent } from "../../bridge";
import { captureEvent, identifyUser, initAnalytics, resetAnalytics } from "../../lib/analytics";
import { loadSettings } from "../../lib/settings";

const UNKNOWN_VERSION = "0.0.0";

const orNothing = <T>(answer: Promise<T>): Promise<T | undefined> => answer.catch(() => undefined);

// The main window opens the analytics session: the user's choice, the opening with the build's
// version and channel, and who is signed in, kept current as accounts change.
export function useAppAnalytics(): void {
  useEffect(() => {
    let mounted = true;
    void Promise.all([
      orNothing(loadSettings()),
      orNothing(getAppVersion()),
      orNothing(getReleaseInfo()),
      orNothing(getAuthStatus()),
    ]).then(([settings, version, release, auth]) => {
      if (!mounted) return;
      initAnalytics(settings?.analyticsEnabled ?? true);
      captureEvent("app_opened", {
        app_version: version ?? UNKNOWN_VERSION,
        channel: release?.channel ?? "stable",
        locale: navigator.language,
      });
      if (auth?.kind === "signedIn") identifyUser(auth.userId);
    });
    return () => {
      mounted = false;
    };
  }, []);
  useShellEvent<AuthStatus>(EVENTS.authUpdated, (status) => {
    if (status.kind === "signedIn") identifyUser(status.userId);
    else resetAnalytics();
  });
}
