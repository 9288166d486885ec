import type { AuthStatus, OnboardingState } from "../../bridge";

export const STEPS = [
  "welcome-signin",
  "permissions",
  "shortcut",
  "overlay",
  "delivery",
  "demo-threads",
  "demo-notion",
  "done",
] as const;

export type Step = (typeof STEPS)[number];

// Steps that may go back; the sign-in, the permissions and the end have nothing to return to.
export const STEPS_WITH_BACK: readonly Step[] = ["shortcut", "overlay", "delivery", "demo-threads", "demo-notion"];

export function isStep(name: string | null): name is Step {
  return (STEPS as readonly (string | null)[]).includes(name);
}

export function stepIndex(step: Step): number {
  return STEPS.indexOf(step);
}

export function nextStep(step: Step): Step {
  return STEPS[Math.min(stepIndex(step) + 1, STEPS.length - 1)]!;
}

export function previousStep(step: Step): Step {
  return STEPS[Math.max(stepIndex(step) - 1, 0)]!;
}

// Where a wizard opened again picks up: the stored step when it is one of ours, past the sign-in
// for someone already signed in.
export function startStep(state: OnboardingState, auth: AuthStatus | null): Step {
  const stored = isStep(state.step) ? state.step : "welcome-signin";
  return stored === "welcome-signin" && auth?.kind === "signedIn" ? "permissions" : stored;
}
