// The rules of the main window's update checks that need no page: the statuses, what a check found,
// the failure texts and the download percent.

export type UpdateChannel = "stable" | "beta" | "dev";

export type UpdateStatus =
  | { status: "idle" }
  | { status: "checking" }
  | { status: "up-to-date" }
  | { status: "choice"; stableVersion: string; betaVersion: string }
  // -1 while the package's size is unknown.
  | { status: "downloading"; progress: number }
  // `blocked`: why this copy cannot install it; the menu says so instead of offering the restart.
  | { status: "ready"; channel: UpdateChannel; version: string; blocked?: string }
  // -1 until the unpacking reports how far it got.
  | { status: "installing"; progress: number }
  | { status: "error"; message: string };

export type CheckOutcome =
  | { kind: "up-to-date" }
  | { kind: "choice"; stableVersion: string; betaVersion: string }
  | { kind: "download"; channel: UpdateChannel; version: string };

// The two builds are not compared with each other: when both are newer the user picks.
export function checkOutcome(stableVersion: string | undefined, betaVersion: string | undefined): CheckOutcome {
  if (stableVersion !== undefined && betaVersion !== undefined) return { kind: "choice", stableVersion, betaVersion };
  if (stableVersion !== undefined) return { kind: "download", channel: "stable", version: stableVersion };
  if (betaVersion !== undefined) return { kind: "download", channel: "beta", version: betaVersion };
  return { kind: "up-to-date" };
}

export function updateErrorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return "Update failed";
}

export function bothChecksFailed(stableError: unknown, betaError: unknown): Error {
  return new Error(
    `Stable update check failed: ${updateErrorMessage(stableError)}; beta update check failed: ${updateErrorMessage(betaError)}`,
  );
}

export function downloadPercent(done: number, total: number | undefined): number {
  if (total === undefined || !(total > 0)) return -1;
  return Math.min(100, Math.max(0, Math.round((done / total) * 100)));
}

// Whether the Help menu shows the update rows.
export function showsUpdateRows(status: UpdateStatus): boolean {
  return status.status !== "idle" && status.status !== "up-to-date" && status.status !== "error";
}

// What the Help button wears: it turns into the update's door while one is ready, waiting for a
// choice or on its way.
export type HelpButtonFace = { label: "Help"; update: false } | { label: "Update available" | "Downloading update"; update: true };

export function helpButtonFace(status: UpdateStatus): HelpButtonFace {
  switch (status.status) {
    case "ready":
    case "choice":
      return { label: "Update available", update: true };
    case "downloading":
      return { label: "Downloading update", update: true };
    default:
      return { label: "Help", update: false };
  }
}
