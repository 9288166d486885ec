import { afterEach, describe, expect, it } from "vitest";
import { applyTheme } from "./use-dark-mode";
import { installTableShell } from "../test-support/fake-shell";


afterEach(() => {
  delete window.__TARNWICK__;
  document.documentElement.className = "";
});

afterEach(() => {
  delete window.__TARNWICK__;
  document.documentElement.className = "";
});

describe("applyTheme", () => {
  it.each([
    ["system", true, true, null],
    ["system", false, false, null],
    ["light", true, false, "light"],
    ["dark", false, true, "dark"],
  ] as const)("%s on a system that prefers dark=%s", (preference, systemDark, dark, theme) => {
    const invoke = installTableShell({});
    applyTheme(preference, systemDark);
    expect(document.documentElement.classList.contains("dark")).toBe(dark);
    expect(document.documentElement.style.colorScheme).toBe(dark ? "dark" : "light");
    expect(invoke).toHaveBeenCalledWith("app:set_theme", { theme });
  });

  it("still themes the page when the appearance call fails or there is no shell", () => {
    installTableShell({ "app:set_theme": { reject: "no appearance" } });
    applyTheme("dark", false);
    delete window.__TARNWICK__;
    applyTheme("system", true);
    expect(document.documentElement.classList.contains("dark")).toBe(true);
  });
});
