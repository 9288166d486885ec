const SETUP_PENDING_KEY = "vx.onboardingSetupPending";

// The one flag the pages keep in the web view's own storage. Storage may be unavailable (a
// locked-down web view); the flag then simply reads as clear.
export function setSetupPending(pending: boolean): void {
  try {
    if (pending) window.localStorage.setItem(SETUP_PENDING_KEY, "1");
    else window.localStorage.removeItem(SETUP_PENDING_KEY);
  } catch {
    // Nothing to fall back to: the wizard works without the flag.
  }
}

export function isSetupPending(): boolean {
  try {
    return window.localStorage.getItem(SETUP_PENDING_KEY) === "1";
  } catch {
    return false;
  }
}
