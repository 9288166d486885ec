import { invoke } from "../bridge/shell";

// Opens `url` in the default browser, or in the named application when one is given.
export async function openUrl(url: string, application?: string): Promise<void> {
  await invoke("opener:open_url", application === undefined ? { url } : { url, with: application });
}
