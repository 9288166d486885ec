import { SHELL_OPERATIONS, invokeShell } from "../bridge";

// Opens `url` in the default browser, or in the named application when one is given.
export async function openUrl(url: string, application?: string): Promise<void> {
  await invokeShell(SHELL_OPERATIONS.openerOpenUrl, application === undefined ? { url } : { url, with: application });
}
