import { act } from "react";
import { vi } from "vitest";
import type { ShellBridge } from "../bridge/shell";

// A shell in the page's window: commands answer from `answers` (a function may throw), events are
// sent with `emit`.
export function installFakeShell(answers: Record<string, unknown | (() => unknown)> = {}) {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const invoke = vi.fn(async (name: string, _args?: Record<string, unknown>) => {
    const answer = answers[name];
    return typeof answer === "function" ? answer() : answer;
  });
  const shell: ShellBridge = {
    label: "main",
    invoke,
    async listen(event, handler) {
      const set = handlers.get(event) ?? new Set();
      handlers.set(event, set.add(handler));
      return () => void set.delete(handler);
    },
    emit: async () => {},
  };
  window.__TARNWICK__ = shell;
  return {
    invoke,
    emit: (event: string, payload: unknown) =>
      act(async () => {
        for (const handler of handlers.get(event) ?? []) handler(payload);
      }),
    listeners: (event: string) => handlers.get(event)?.size ?? 0,
  };
}

// A shell whose commands answer from a table: a value resolves, { reject } rejects with that value.
export function installTableShell(answers: Record<string, unknown>) {
  const invoke = vi.fn(async (name: string) => {
    const answer = answers[name];
    if (answer && typeof answer === "object" && "reject" in answer) throw answer.reject;
    return answer;
  });
  const shell: ShellBridge = { label: "main", invoke, listen: async () => () => {}, emit: async () => {} };
  window.__TARNWICK__ = shell;
  return invoke;
}
