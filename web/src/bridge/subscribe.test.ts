import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "./shell";
import { EVENTS } from "./shell-tables";
import { subscribe } from "./subscribe";

// A shell whose subscriptions complete only when the test says so.
function installSlowShell() {
  const handlers = new Set<(payload: unknown) => void>();
  const pending: Array<() => void> = [];
  const unlisten = vi.fn();
  const shell: ShellBridge = {
    label: "main",
    invoke: async () => null,
    listen: (_event, handler) =>
      new Promise((resolve) => {
        handlers.add(handler);
        pending.push(() => resolve(unlisten));
      }),
    emit: async () => {},
  };
  window.__TARNWICK__ = shell;
  return {
    unlisten,
    complete: async () => {
      for (const done of pending.splice(0)) done();
      await Promise.resolve();
      await Promise.resolve();
    },
    send: (payload: unknown) => handlers.forEach((handler) => handler(payload)),
  };
}

afterEach(() => {
  delete window.__TARNWICK__;
});

describe("subscribe", () => {
  it("hands payloads over once taken and ends the native subscription on stop", async () => {
    const shell = installSlowShell();
    const handler = vi.fn();
    const onReady = vi.fn();
    const stop = subscribe(EVENTS.audioLevel, handler, { onReady });
    await shell.complete();
    expect(onReady).toHaveBeenCalledOnce();
    shell.send(0.5);
    stop();
    shell.send(0.7);
    expect(handler.mock.calls).toEqual([[0.5]]);
    expect(shell.unlisten).toHaveBeenCalledOnce();
  });

  it("ends a subscription that completes after the stop, without calling onReady", async () => {
    const shell = installSlowShell();
    const handler = vi.fn();
    const onReady = vi.fn();
    const stop = subscribe(EVENTS.audioLevel, handler, { onReady });
    stop();
    await shell.complete();
    shell.send(0.5);
    expect(shell.unlisten).toHaveBeenCalledOnce();
    expect(onReady).not.toHaveBeenCalled();
    expect(handler).not.toHaveBeenCalled();
  });

  it("reports a missing shell to onFailure only", async () => {
    const onFailure = vi.fn();
    const stop = subscribe(EVENTS.audioLevel, () => {}, { onFailure });
    await vi.waitFor(() => expect(onFailure).toHaveBeenCalledOnce());
    stop();
  });
});
