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
