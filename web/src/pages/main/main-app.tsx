import { useDarkMode } from "../../hooks/use-dark-mode";
import { useWindowClass } from "../../lib/use-window-class";
import { MainShell } from "./main-shell";
import { useAppAnalytics } from "./use-app-analytics";

export function MainApp() {
  useDarkMode();
  useWindowClass("panel-window", "body");
  useAppAnalytics();
  return <MainShell />;
}
