import { useDarkMode } from "../lib/use-dark-mode";
import { useWindowClass } from "../lib/use-window-class";
import { MainShell } from "./main/main-shell";

export function MainApp() {
  useDarkMode();
  useWindowClass("panel-window", "body");
  return <MainShell />;
}
