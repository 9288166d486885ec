// The desktop shell's own updater for stable builds, and its restart: the shell checks the stable
// manifest, keeps what it found for the download and the install, and reports the download's
// progress to the calling window in camelCase.
import { invoke, listen } from "../bridge/shell";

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

const DOWNLOAD_PROGRESS_EVENT = "updater:download-progress";

export function checkStableUpdate(): Promise<StableUpdate | null> {
  return invoke<StableUpdate | null>("updater:check");
}

export async function downloadStableUpdate(onEvent: (event: StableDownloadEvent) => void): Promise<void> {
  const stop = await listen<StableDownloadEvent>(DOWNLOAD_PROGRESS_EVENT, onEvent);
  try {
    await invoke<null>("updater:download");
  } finally {
    stop();
  }
}

export async function installStableUpdate(): Promise<void> {
  await invoke<null>("updater:install");
}

export async function restartApp(): Promise<void> {
  await invoke<null>("process:restart");
}

// Why this copy cannot install an update (it does not run from its unpacked application folder),
// or null when it can. A shell that does not say counts as able: the install then answers for itself.
export async function installBlocker(): Promise<string | null> {
  try {
    const answer = await invoke<{ installable: boolean; reason?: string } | null | undefined>("updater:installable");
    return answer?.installable === false ? (answer.reason ?? "This copy of TarnWick cannot update itself.") : null;
  } catch {
    return null;
  }
}
