// The desktop shell's own updater for stable builds, and its restart: the shell checks the stable
// manifest, keeps what it found for the download and the install, and reports the download's
// progress, and the install's unpacking, to the calling window in camelCase.
import { EVENTS, SHELL_OPERATIONS, invokeShell, listen } from "../bridge";

export interface StableUpdate {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
}

export type StableDownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

// An install reports the unpacking of the package in the same shape.
export type StableProgressEvent = StableDownloadEvent;

export function checkStableUpdate(): Promise<StableUpdate | null> {
  return invokeShell<StableUpdate | null>(SHELL_OPERATIONS.updaterCheck);
}

async function withProgress(
  event: typeof EVENTS.updaterDownloadProgress | typeof EVENTS.updaterInstallProgress,
  operation: typeof SHELL_OPERATIONS.updaterDownload | typeof SHELL_OPERATIONS.updaterInstall,
  onEvent: (event: StableProgressEvent) => void,
): Promise<void> {
  const stop = await listen<StableProgressEvent>(event, onEvent);
  try {
    await invokeShell<null>(operation);
  } finally {
    stop();
  }
}

export function downloadStableUpdate(onEvent: (event: StableDownloadEvent) => void): Promise<void> {
  return withProgress(EVENTS.updaterDownloadProgress, SHELL_OPERATIONS.updaterDownload, onEvent);
}

export function installStableUpdate(onEvent: (event: StableProgressEvent) => void = () => {}): Promise<void> {
  return withProgress(EVENTS.updaterInstallProgress, SHELL_OPERATIONS.updaterInstall, onEvent);
}

export async function restartApp(): Promise<void> {
  await invokeShell<null>(SHELL_OPERATIONS.processRestart);
}

// Why this copy cannot install an update (it does not run from its unpacked application folder),
// or null when it can. A shell that does not say counts as able: the install then answers for itself.
export async function installBlocker(): Promise<string | null> {
  try {
    const answer = await invokeShell<{ installable: boolean; reason?: string } | null | undefined>(SHELL_OPERATIONS.updaterInstallable);
    return answer?.installable === false ? (answer.reason ?? "This copy of TarnWick cannot update itself.") : null;
  } catch {
    return null;
  }
}
