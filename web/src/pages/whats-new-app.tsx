import { useDarkMode } from "../lib/use-dark-mode";
import { useWindowClass } from "../lib/use-window-class";

export function WhatsNewApp() {
  useDarkMode();
  useWindowClass("onboarding-window", "root-and-body");
  return null;
}
