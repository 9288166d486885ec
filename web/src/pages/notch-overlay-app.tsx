import { useDarkMode } from "../lib/use-dark-mode";
import { useWindowClass } from "../lib/use-window-class";

export function NotchOverlayApp() {
  useDarkMode();
  useWindowClass("notch-window", "root-and-body");
  return null;
}
