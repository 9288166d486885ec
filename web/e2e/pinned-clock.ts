import type { OpenWindow } from "./harness";

// Reloads the window's page on a clock that moves only when the test runs it.
export async function pinClock(view: OpenWindow): Promise<void> {
  await view.page.clock.install();
  await view.page.reload();
  await view.page.clock.pauseAt(new Date("2030-01-01T00:00:00Z"));
}
