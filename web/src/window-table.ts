// Which page each window shows: the label the shell gave the window, the page module under
// ./pages/ and the component that module exports. The build reads it too, to weigh each window.
export const WINDOW_PAGES: ReadonlyMap<string, { module: string; page: string }> = new Map([
  ["main", { module: "main-app", page: "MainApp" }],
  ["bubble", { module: "bubble-app", page: "BubbleApp" }],
  ["notch", { module: "notch-overlay-app", page: "NotchOverlayApp" }],
  ["review", { module: "transcript-review-app", page: "TranscriptReviewApp" }],
  ["onboarding", { module: "onboarding-app", page: "OnboardingApp" }],
  ["whats-new", { module: "whats-new-app", page: "WhatsNewApp" }],
]);
