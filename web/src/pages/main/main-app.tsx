import { useDarkMode } from "../../hooks/use-dark-mode";
import { useWindowClass } from "../../lib/use-window-class";
import { MainShell } from "./main-shell";

export function MainApp() {
  useDarkMode();
  useWindowClass("panel-window", "body");
  return <MainShell />;
}
