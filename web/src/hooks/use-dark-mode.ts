// The theme: the page follows the stored preference, or the system's while it is "system", and
// tells the shell which appearance its window should take.
import { useEffect } from "react";
import { EVENTS, SHELL_OPERATIONS, insideShell, invokeShell, subscribe } from "../bridge";
import { loadSettings, type ThemePreference } from "../lib/settings";

const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

function systemPrefersDark(): boolean {
  return window.matchMedia(DARK_SCHEME_QUERY).matches;
}

export function applyTheme(preference: ThemePreference, systemDark: boolean = systemPrefersDark()): void {
  const dark = preference === "dark" || (preference !== "light" && systemDark);
  const root = document.documentElement;
  root.classList.toggle("dark", dark);
  root.style.colorScheme = dark ? "dark" : "light";
  if (!insideShell()) return;
  const theme = preference === "light" || preference === "dark" ? preference : null;
  invokeShell(SHELL_OPERATIONS.appSetTheme, { theme }).catch(() => {});
}

export function useDarkMode(): void {
  useEffect(() => {
    let mounted = true;
    let preference: ThemePreference = "system";
    const query = window.matchMedia(DARK_SCHEME_QUERY);
    const apply = () => applyTheme(preference, query.matches);
    // Overlapping reads each apply on arrival, so the last answer to arrive wins.
    const reload = () => {
      void loadSettings().then((settings) => {
        if (!mounted) return;
        preference = settings.themePreference;
        apply();
      });
    };
    apply();
    reload();
    query.addEventListener("change", apply);
    const unsubscribe = subscribe(EVENTS.settingsUpdated, reload);
    return () => {
      mounted = false;
      query.removeEventListener("change", apply);
      unsubscribe();
    };
  }, []);
}
