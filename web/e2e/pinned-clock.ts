import type { OpenWindow } from "./harness";

// Reloads the window's page on a clock that moves only when the test runs it.
export async function pinClock(view: OpenWindow): Promise<void> {
  await view.page.clock.install();
  await view.page.reload();
  await view.page.clock.pauseAt(new Date("2030-01-01T00:00:00Z"));
}

// Stops the page's clock where it stands: from here on time moves only as the test runs it. The page
// keeps the harness's fixed time, so the pause is never one into the past, however slow the call.
export async function pauseClockWhereItStands(view: OpenWindow): Promise<void> {
  await view.page.clock.pauseAt(await view.page.evaluate(() => Date.now()));
}
