import { useCallback, useEffect, useRef, useState } from "react";
import {
  EVENTS,
  type ReleaseChannel,
  insideShell,
  checkBetaUpdate,
  checkDevUpdate,
  downloadBetaUpdate,
  downloadDevUpdate,
  installBetaUpdate,
  installDevUpdate,
  listen,
  subscribe,
} from "../bridge";
import {
  bothChecksFailed,
  checkOutcome,
  downloadPercent,
  updateErrorMessage,
  type CheckOutcome,
  type UpdateChannel,
  type UpdateStatus,
} from "../lib/update-status";
import {
  checkStableUpdate,
  downloadStableUpdate,
  installBlocker,
  installStableUpdate,
  restartApp,
  type StableUpdate,
} from "../lib/shell-updater";

export const UPDATE_CHECK_INTERVAL_MS = 900_000;
const CHECK_REQUESTED_EVENT = EVENTS.appUpdateCheckRequested;
const WINDOW_FOCUS_EVENT = EVENTS.windowFocusChanged;

export interface UpdaterInputs {
  releaseChannel?: ReleaseChannel;
  betaUpdatesEnabled?: boolean;
  updatesEnabled?: boolean;
}

export interface Updater {
  status: UpdateStatus;
  chooseUpdate(which: "stable" | "beta"): void;
  restartToUpdate(): void;
}

// The native beta and dev downloads report in snake_case.
type NativeProgress =
  | { event: "Started"; data?: { content_length?: number | null } }
  | { event: "Progress"; data?: { chunk_length?: number } }
  | { event: "Finished" };

function reporting(failure: string) {
  return { onFailure: () => console.error(failure) };
}

// Counts one operation's progress into a percent: "Started" gives the total, each "Progress" a
// chunk, "Finished" everything.
function percentCounter(show: (percent: number) => void) {
  let done = 0;
  let total: number | undefined;
  return {
    started(length: number | null | undefined) {
      done = 0;
      total = length ?? undefined;
      show(downloadPercent(done, total));
    },
    progress(chunk: number | undefined) {
      done += chunk ?? 0;
      show(downloadPercent(done, total));
    },
    finished() {
      show(100);
    },
  };
}

// Runs a native install while its unpacking's progress (snake_case, as the downloads') is shown.
async function withNativeProgress(
  event: typeof EVENTS.betaUpdateInstallProgress | typeof EVENTS.devUpdateInstallProgress,
  show: (percent: number) => void,
  install: () => Promise<unknown>,
): Promise<void> {
  const counter = percentCounter(show);
  const stop = await listen<NativeProgress>(event, (message) => {
    if (message.event === "Started") counter.started(message.data?.content_length);
    else if (message.event === "Progress") counter.progress(message.data?.chunk_length);
    else counter.finished();
  });
  try {
    await install();
  } finally {
    stop();
  }
}

// Looks for newer builds on the channels the inputs allow, downloads a single one by itself and
// restarts into it when asked. Checks, choices and installs never overlap: triggers that arrive
// meanwhile collapse into one more check afterwards.
export function useUpdater({
  releaseChannel = "stable",
  betaUpdatesEnabled = false,
  updatesEnabled = true,
}: UpdaterInputs = {}): Updater {
  const [rendered, setRendered] = useState<UpdateStatus>({ status: "idle" });
  const current = useRef<UpdateStatus>({ status: "idle" });
  const stableHandle = useRef<StableUpdate | null>(null);
  const downloaded = useRef<UpdateChannel | null>(null);
  const busy = useRef(false);
  const checkAgain = useRef(false);
  const mounted = useRef(false);
  const inputs = useRef({ releaseChannel, betaUpdatesEnabled, updatesEnabled });
  inputs.current = { releaseChannel, betaUpdatesEnabled, updatesEnabled };

  const setStatus = useCallback((next: UpdateStatus) => {
    current.current = next;
    if (mounted.current) setRendered(next);
  }, []);

  const setReady = useCallback(
    async (channel: UpdateChannel, version: string) => {
      const blocked = await installBlocker();
      setStatus(blocked ? { status: "ready", channel, version, blocked } : { status: "ready", channel, version });
    },
    [setStatus],
  );

  const stableDownload = useCallback(
    async (handle: StableUpdate, version: string) => {
      stableHandle.current = handle;
      downloaded.current = null;
      setStatus({ status: "downloading", progress: -1 });
      let done = 0;
      let total: number | undefined;
      await downloadStableUpdate((message) => {
        if (message.event === "Started") {
          done = 0;
          total = message.data.contentLength ?? undefined;
        } else if (message.event === "Progress") {
          done += message.data.chunkLength;
        } else {
          return;
        }
        setStatus({ status: "downloading", progress: downloadPercent(done, total) });
      });
      downloaded.current = "stable";
      await setReady("stable", version);
    },
    [setReady, setStatus],
  );

  const nativeDownload = useCallback(
    async (channel: "beta" | "dev", version: string) => {
      downloaded.current = null;
      setStatus({ status: "downloading", progress: -1 });
      await (channel === "beta" ? downloadBetaUpdate() : downloadDevUpdate());
      downloaded.current = channel;
      await setReady(channel, version);
    },
    [setReady, setStatus],
  );

  const findUpdate = useCallback(async (): Promise<CheckOutcome> => {
    const { releaseChannel: channel, betaUpdatesEnabled: beta } = inputs.current;
    if (channel === "dev") {
      const found = await checkDevUpdate();
      return found ? { kind: "download", channel: "dev", version: found.version } : { kind: "up-to-date" };
    }
    if (channel === "stable" && !beta) {
      const found = await checkStableUpdate();
      stableHandle.current = found;
      return checkOutcome(found?.version, undefined);
    }
    const [stable, betaFound] = await Promise.allSettled([checkStableUpdate(), checkBetaUpdate()]);
    if (stable.status === "rejected" && betaFound.status === "rejected") {
      throw bothChecksFailed(stable.reason, betaFound.reason);
    }
    const found = stable.status === "fulfilled" ? stable.value : null;
    stableHandle.current = found;
    return checkOutcome(found?.version, betaFound.status === "fulfilled" ? betaFound.value?.version : undefined);
  }, []);

  const check = useCallback(async (): Promise<void> => {
    if (!inputs.current.updatesEnabled || !insideShell()) return;
    if (busy.current) {
      checkAgain.current = true;
      return;
    }
    const now = current.current.status;
    if (now === "ready" || now === "choice") return;
    busy.current = true;
    setStatus({ status: "checking" });
    try {
      const outcome = await findUpdate();
      if (outcome.kind === "up-to-date") {
        stableHandle.current = null;
        downloaded.current = null;
        setStatus({ status: "up-to-date" });
      } else if (outcome.kind === "choice") {
        setStatus({ status: "choice", stableVersion: outcome.stableVersion, betaVersion: outcome.betaVersion });
      } else if (outcome.channel === "stable") {
        await stableDownload(stableHandle.current!, outcome.version);
      } else {
        await nativeDownload(outcome.channel, outcome.version);
      }
    } catch (error) {
      setStatus({ status: "error", message: updateErrorMessage(error) });
    } finally {
      busy.current = false;
      if (checkAgain.current) {
        checkAgain.current = false;
        void latestCheck.current();
      }
    }
  }, [findUpdate, nativeDownload, setStatus, stableDownload]);
  const latestCheck = useRef(check);
  latestCheck.current = check;

  const chooseUpdate = useCallback(
    (which: "stable" | "beta") => {
      const offered = current.current;
      if (!insideShell() || busy.current || offered.status !== "choice") return;
      busy.current = true;
      const chosen =
        which === "stable"
          ? stableHandle.current
            ? stableDownload(stableHandle.current, offered.stableVersion)
            : Promise.reject(new Error("Stable update is not available"))
          : nativeDownload("beta", offered.betaVersion);
      void chosen
        .catch((error: unknown) => setStatus({ status: "error", message: updateErrorMessage(error) }))
        .finally(() => {
          busy.current = false;
        });
    },
    [nativeDownload, setStatus, stableDownload],
  );

  const restartToUpdate = useCallback(() => {
    const ready = current.current;
    if (!insideShell() || busy.current || ready.status !== "ready" || ready.blocked) return;
    busy.current = true;
    const show = (progress: number) => setStatus({ status: "installing", progress });
    show(-1);
    const install = async () => {
      if (ready.channel === "beta") {
        if (downloaded.current !== "beta") throw new Error("Beta update is not ready");
        await withNativeProgress(EVENTS.betaUpdateInstallProgress, show, installBetaUpdate);
      } else if (ready.channel === "dev") {
        if (downloaded.current !== "dev") throw new Error("Dev update is not ready");
        await withNativeProgress(EVENTS.devUpdateInstallProgress, show, installDevUpdate);
      } else {
        if (!stableHandle.current) throw new Error("Stable update is not ready");
        const counter = percentCounter(show);
        await installStableUpdate((message) => {
          if (message.event === "Started") counter.started(message.data.contentLength);
          else if (message.event === "Progress") counter.progress(message.data.chunkLength);
          else counter.finished();
        });
      }
      await restartApp();
    };
    void install()
      .catch((error: unknown) => setStatus({ status: "error", message: updateErrorMessage(error) }))
      .finally(() => {
        busy.current = false;
      });
  }, [setStatus]);

  // The percent of a beta or dev download, from the native side's progress events.
  useEffect(() => {
    if (!updatesEnabled || !insideShell()) return;
    const event =
      releaseChannel === "dev"
        ? EVENTS.devUpdateProgress
        : releaseChannel === "beta" || betaUpdatesEnabled
          ? EVENTS.betaUpdateProgress
          : null;
    if (!event) return;
    let total: number | undefined;
    let done = 0;
    return subscribe<NativeProgress>(
      event,
      (message) => {
        if (message.event === "Started") {
          total = message.data?.content_length ?? undefined;
          done = 0;
          setStatus({ status: "downloading", progress: downloadPercent(done, total) });
        } else if (message.event === "Progress") {
          done += message.data?.chunk_length ?? 0;
          setStatus({ status: "downloading", progress: downloadPercent(done, total) });
        } else if (message.event === "Finished") {
          setStatus({ status: "downloading", progress: 100 });
        }
      },
      reporting(`Failed to listen for ${event}`),
    );
  }, [releaseChannel, betaUpdatesEnabled, updatesEnabled, setStatus]);

  // When to look: at once (so a change of the inputs checks too), every 15 minutes, and whenever
  // the window comes back to the user.
  useEffect(() => {
    if (!updatesEnabled) return;
    mounted.current = true;
    setRendered(current.current);
    const trigger = () => void latestCheck.current();
    trigger();
    const timer = setInterval(trigger, UPDATE_CHECK_INTERVAL_MS);
    const onVisibility = () => document.visibilityState === "visible" && trigger();
    window.addEventListener("focus", trigger);
    document.addEventListener("visibilitychange", onVisibility);
    const stops = insideShell()
      ? [
          subscribe(CHECK_REQUESTED_EVENT, trigger, reporting(`Failed to listen for ${CHECK_REQUESTED_EVENT}`)),
          subscribe<boolean>(WINDOW_FOCUS_EVENT, (focused) => focused === true && trigger(), reporting("Failed to listen for main-window focus")),
        ]
      : [];
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", trigger);
      document.removeEventListener("visibilitychange", onVisibility);
      for (const stop of stops) stop();
      mounted.current = false;
    };
  }, [releaseChannel, betaUpdatesEnabled, updatesEnabled]);

  return { status: rendered, chooseUpdate, restartToUpdate };
}
