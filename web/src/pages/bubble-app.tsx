import { useDarkMode } from "../lib/use-dark-mode";
import { useWindowClass } from "../lib/use-window-class";

export function BubbleApp() {
  useDarkMode();
  useWindowClass("bubble-window", "root-and-body");
  return null;
}
