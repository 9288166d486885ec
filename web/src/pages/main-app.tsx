import { useDarkMode } from "../lib/use-dark-mode";
import { useWindowClass } from "../lib/use-window-class";
import { MainShell } from "./main/main-shell";
import { useAppAnalytics } from "./main/use-app-analytics";

export function MainApp() {
  useDarkMode();
  useWindowClass("panel-window", "body");
  useAppAnalytics();
  return <MainShell />;
}
