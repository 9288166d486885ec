import { useDarkMode } from "../lib/use-dark-mode";
import { useWindowClass } from "../lib/use-window-class";

export function MainApp() {
  useDarkMode();
  useWindowClass("panel-window", "body");
  return null;
}
