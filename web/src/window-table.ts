import { WINDOW_LABELS, type WindowLabel } from "./bridge/shell-tables";

// Which page each window shows: the label the shell gave the window, the page module under
// ./pages/ (each in its window's folder) and the component that module exports. Every window the
// native side declares has one. The build reads it too, to weigh each window.
const PAGES: Record<WindowLabel, { module: string; page: string }> = {
  [WINDOW_LABELS.main]: { module: "main/main-app", page: "MainApp" },
  [WINDOW_LABELS.bubble]: { module: "bubble/bubble-app", page: "BubbleApp" },
  [WINDOW_LABELS.notch]: { module: "notch/notch-overlay-app", page: "NotchOverlayApp" },
  [WINDOW_LABELS.review]: { module: "review/transcript-review-app", page: "TranscriptReviewApp" },
  [WINDOW_LABELS.onboarding]: { module: "onboarding/onboarding-app", page: "OnboardingApp" },
  [WINDOW_LABELS.whatsNew]: { module: "whats-new/whats-new-app", page: "WhatsNewApp" },
};

export const WINDOW_PAGES: ReadonlyMap<string, { module: string; page: string }> = new Map(Object.entries(PAGES));
