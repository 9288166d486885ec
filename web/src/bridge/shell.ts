// The one door to the native shell. The shell injects `window.__TARNWICK__` before any page script
// runs; it carries the per-launch key itself, so nothing here ever sees it.
import type { EventName, ShellOperation } from "./shell-tables";

export interface ShellBridge {
  label: string;
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  emit(event: string, payload?: unknown): Promise<void>;
}

declare global {
  interface Window {
    __TARNWICK__?: ShellBridge;
  }
}

function bridge(): ShellBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__TARNWICK__;
}

// Outside the shell (a plain browser) calls reject with an Error object, not a string: callers
// tell a page-side failure from the native side's error text by that difference.
function required(): ShellBridge {
  const shell = bridge();
  if (!shell) throw new Error("Not running inside the TarnWick shell");
  return shell;
}

export function insideShell(): boolean {
  return bridge() !== undefined;
}

// The label the shell gave this window; null outside the shell.
export function windowLabel(): string | null {
  return bridge()?.label ?? null;
}

// A named command; the pages call them through `commands` (./commands), which names them right.
export function invoke<T>(name: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return required().invoke(name, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

// One of the shell's own operations the pages may call (SHELL_OPERATIONS).
export function invokeShell<T>(operation: ShellOperation, args?: Record<string, unknown>): Promise<T> {
  return invoke<T>(operation, args);
}

// Pages subscribe through `subscribe` or `useShellEvent`, which end a late subscription.
export function listen<T = unknown>(event: EventName, handler: (payload: T) => void): Promise<() => void> {
  try {
    return required().listen(event, handler as (payload: unknown) => void);
  } catch (error) {
    return Promise.reject(error);
  }
}

export function emit(event: EventName, payload?: unknown): Promise<void> {
  try {
    return required().emit(event, payload);
  } catch (error) {
    return Promise.reject(error);
  }
}
