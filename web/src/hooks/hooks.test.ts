import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { errorStore } from "../lib/error-store";
import { installFakeShell } from "../test-support/fake-shell";
import { renderHook } from "../test-support/render-hook";
import { useAuthStatus } from "./use-auth-status";
import { useDevTools } from "./use-dev-tools";
import { useDictationElapsed } from "./use-dictation-elapsed";
import { useDictationPhase } from "./use-dictation-phase";
import { useInputDeviceFallback } from "./use-input-device-fallback";
import { EVENTS } from "../bridge";

const advance = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));

// The shown value is recomputed on display frames at most every 100 ms: it lags by up to that
// plus one frame.
function expectShown(value: number, seconds: number) {
  expect(value).toBeGreaterThanOrEqual(seconds - 0.12);
  expect(value).toBeLessThanOrEqual(seconds);
}

afterEach(() => {
  vi.useRealTimers();
  delete window.__TARNWICK__;
  errorStore.getState().clearError();
});

describe("useDictationElapsed", () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: new Date("2025-03-14T09:30:00Z"), toFake: ["Date", "setTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
  });

  it("counts a recording under way at mount from the mount", async () => {
    installFakeShell({ get_dictation_state: "listening" });
    const { result } = await renderHook(useDictationElapsed);
    await advance(2_000);
    expectShown(result.current, 2);
  });

  it("leaves out both pauses and ticks while listening", async () => {
    const shell = installFakeShell();
    const { result } = await renderHook(useDictationElapsed);
    const phase = (state: string) => shell.emit(EVENTS.dictationState, { state });

    await phase("listening");
    await advance(3_000);
    expectShown(result.current, 3);
    for (const _ of [1, 2]) {
      await phase("paused");
      await advance(5_000);
      await phase("listening");
    }
    expect(result.current).toBe(3);
    await advance(2_000);
    expectShown(result.current, 5);
    await phase("transcribing");
    const frozen = result.current;
    await advance(4_000);
    expect(result.current).toBe(frozen);
    await phase("idle");
    expect(result.current).toBe(0);
  });

  it("shows the time up to the pause while paused", async () => {
    const shell = installFakeShell();
    const { result } = await renderHook(useDictationElapsed);
    await shell.emit(EVENTS.dictationState, { state: "listening" });
    await advance(1_500);
    await shell.emit(EVENTS.dictationState, { state: "paused" });
    await advance(10_000);
    expect(result.current).toBe(1.5);
  });
});

describe("useInputDeviceFallback", () => {
  it("keeps the notice for 4 s from the latest event, then clears it", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const shell = installFakeShell();
    const { result } = await renderHook(useInputDeviceFallback);
    expect(result.current).toBeNull();
    await shell.emit(EVENTS.audioInputFallback, { requested: "USB Mic" });
    await advance(3_000);
    await shell.emit(EVENTS.audioInputFallback, { requested: "Desk Mic" });
    await advance(3_999);
    expect(result.current).toBe("Desk Mic");
    await advance(1);
    expect(result.current).toBeNull();
  });
});

describe("state hooks", () => {
  it("useDictationPhase reports a failed first read and follows events", async () => {
    const shell = installFakeShell({ get_dictation_state: () => Promise.reject("State unavailable") });
    const { result } = await renderHook(useDictationPhase);
    expect(result.current).toEqual({ phase: "idle", isRecording: false, isProcessing: false });
    expect(errorStore.getState().message).toBe("State unavailable");
    await shell.emit(EVENTS.dictationState, { state: "paused" });
    expect(result.current).toMatchObject({ isRecording: true, isProcessing: false });
    await shell.emit(EVENTS.dictationState, { state: "cleaning" });
    expect(result.current).toMatchObject({ isRecording: false, isProcessing: true });
  });

  it("useDictationPhase starts from the state read at mount", async () => {
    installFakeShell({ get_dictation_state: "paused" });
    const { result } = await renderHook(useDictationPhase);
    expect(result.current).toEqual({ phase: "paused", isRecording: true, isProcessing: false });
  });

  it("useDictationPhase keeps a change heard before the read at mount answers", async () => {
    let answer: (phase: string) => void = () => {};
    const shell = installFakeShell({ get_dictation_state: () => new Promise((resolve) => (answer = resolve)) });
    const { result } = await renderHook(useDictationPhase);
    await shell.emit(EVENTS.dictationState, { state: "transcribing" });
    await act(async () => answer("listening"));
    expect(result.current.phase).toBe("transcribing");
  });

  it("useAuthStatus gives null on a failed read and then takes each update", async () => {
    const shell = installFakeShell({ get_auth_status: () => Promise.reject("Keychain locked") });
    const { result, unmount } = await renderHook(useAuthStatus);
    expect(result.current).toBeNull();
    await shell.emit(EVENTS.authUpdated, { kind: "signedOut" });
    expect(result.current).toEqual({ kind: "signedOut" });
    await unmount();
    expect(shell.listeners(EVENTS.authUpdated)).toBe(0);
  });

  it("useDevTools hides both flags on a failed read and takes the answer of setVisible", async () => {
    const shell = installFakeShell({ get_dev_tools_state: () => Promise.reject("No dev tools") });
    const { result } = await renderHook(useDevTools);
    expect(result.current).toMatchObject({ available: false, visible: false, showDevTools: false });
    shell.invoke.mockResolvedValueOnce({ available: true, visible: true });
    await act(() => result.current.setVisible(true));
    expect(result.current).toMatchObject({ available: true, visible: true, showDevTools: true });
    expect(shell.invoke).toHaveBeenLastCalledWith("set_dev_tools_visible", { visible: true });
  });
});
