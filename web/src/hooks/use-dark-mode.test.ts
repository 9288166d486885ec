import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "../bridge/shell";
import { applyTheme } from "./use-dark-mode";

// A shell whose commands answer from a table: a value resolves, { reject } rejects with that value.
function installShell(answers: Record<string, unknown>) {
  const invoke = vi.fn(async (name: string) => {
    const answer = answers[name];
    if (answer && typeof answer === "object" && "reject" in answer) throw answer.reject;
    return answer;
  });
  const shell: ShellBridge = { label: "main", invoke, listen: async () => () => {}, emit: async () => {} };
  window.__TARNWICK__ = shell;
  return invoke;
}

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
    const invoke = installShell({});
    applyTheme(preference, systemDark);
    expect(document.documentElement.classList.contains("dark")).toBe(dark);
    expect(document.documentElement.style.colorScheme).toBe(dark ? "dark" : "light");
    expect(invoke).toHaveBeenCalledWith("app:set_theme", { theme });
  });

  it("still themes the page when the appearance call fails or there is no shell", () => {
    installShell({ "app:set_theme": { reject: "no appearance" } });
    applyTheme("dark", false);
    delete window.__TARNWICK__;
    applyTheme("system", true);
    expect(document.documentElement.classList.contains("dark")).toBe(true);
  });
});
