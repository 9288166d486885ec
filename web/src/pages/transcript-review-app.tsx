import { useDarkMode } from "../lib/use-dark-mode";
import { useWindowClass } from "../lib/use-window-class";

export function TranscriptReviewApp() {
  useDarkMode();
  useWindowClass("review-window", "root-and-body");
  return null;
}
