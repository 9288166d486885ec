import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../test-support/fake-shell";
import { UPDATE_CHECK_INTERVAL_MS, useUpdater, type Updater, type UpdaterInputs } from "./use-updater";
import { EVENTS } from "../bridge";

const STABLE = { version: "1.5.0", currentVersion: "1.4.0", date: null, body: null };
const CHECKS = ["updater:check", "check_beta_update", "check_dev_update"];

// Lets every answered call and the renders it causes run to the end.
async function settle() {
  for (let round = 0; round < 20; round++) await act(async () => void (await Promise.resolve()));
}

// Every hook mounted by a test, unmounted after it so that its window listeners go too.
const mounted: (() => void)[] = [];

async function mountUpdater(inputs: UpdaterInputs) {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  const result = { current: undefined as unknown as Updater };
  function Probe(props: UpdaterInputs) {
    result.current = useUpdater(props);
    return null;
  }
  const root = createRoot(document.createElement("div"));
  await act(async () => root.render(createElement(Probe, inputs)));
  mounted.push(() => root.unmount());
  await settle();
  return {
    result,
    rerender: async (next: UpdaterInputs) => {
      await act(async () => root.render(createElement(Probe, next)));
      await settle();
    },
  };
}

// A call whose answer the test gives later.
function pending<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

const failing = (text: string) => () => Promise.reject(text);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
});
afterEach(() => {
  act(() => mounted.splice(0).forEach((unmount) => unmount()));
  vi.useRealTimers();
  delete window.__TARNWICK__;
});

describe("useUpdater", () => {
  it.each<[string, UpdaterInputs, string[]]>([
    ["dev asks only the dev check", { releaseChannel: "dev", betaUpdatesEnabled: true }, ["check_dev_update"]],
    ["stable without beta asks only the shell", { releaseChannel: "stable" }, ["updater:check"]],
    ["stable with beta asks both", { releaseChannel: "stable", betaUpdatesEnabled: true }, ["updater:check", "check_beta_update"]],
    ["beta asks both", { releaseChannel: "beta" }, ["updater:check", "check_beta_update"]],
  ])("%s", async (_, inputs, asked) => {
    const shell = installFakeShell({ "updater:check": null, check_beta_update: null, check_dev_update: null });
    const { result } = await mountUpdater(inputs);
    const checks = shell.invoke.mock.calls.map(([name]) => name).filter((name) => CHECKS.includes(name));
    expect(checks.sort()).toEqual([...asked].sort());
    expect(result.current.status).toEqual({ status: "up-to-date" });
  });

  it("stays idle, asking nothing, while updates are off", async () => {
    const shell = installFakeShell({ "updater:check": STABLE });
    const { result } = await mountUpdater({ updatesEnabled: false });
    await act(async () => void vi.advanceTimersByTime(UPDATE_CHECK_INTERVAL_MS));
    expect(shell.invoke).not.toHaveBeenCalled();
    expect(result.current.status).toEqual({ status: "idle" });
  });

  it("a copy outside its application folder says why instead of installing at the restart", async () => {
    const reason = "This copy of TarnWick is not running from its application folder.";
    const shell = installFakeShell({
      "updater:check": STABLE,
      "updater:download": null,
      "updater:installable": { installable: false, reason },
      "updater:install": null,
      "process:restart": null,
    });
    const { result } = await mountUpdater({});
    expect(result.current.status).toEqual({ status: "ready", channel: "stable", version: "1.5.0", blocked: reason });
    await act(async () => result.current.restartToUpdate());
    await settle();
    const names = shell.invoke.mock.calls.map(([name]) => name);
    expect(names).not.toContain("updater:install");
    expect(names).not.toContain("process:restart");
  });

  it("downloads a single stable build by itself with its camelCase progress, then installs and restarts", async () => {
    const download = pending<null>();
    const shell = installFakeShell({
      "updater:check": STABLE,
      "updater:download": () => download.promise,
      "updater:install": null,
      "process:restart": null,
    });
    const { result } = await mountUpdater({});
    expect(result.current.status).toEqual({ status: "downloading", progress: -1 });
    await shell.emit(EVENTS.updaterDownloadProgress, { event: "Started", data: { contentLength: 200 } });
    await shell.emit(EVENTS.updaterDownloadProgress, { event: "Progress", data: { chunkLength: 50 } });
    expect(result.current.status).toEqual({ status: "downloading", progress: 25 });
    download.resolve(null);
    await settle();
    expect(result.current.status).toEqual({ status: "ready", channel: "stable", version: "1.5.0" });

    await act(async () => result.current.restartToUpdate());
    await settle();
    const names = shell.invoke.mock.calls.map(([name]) => name);
    expect(names.slice(-2)).toEqual(["updater:install", "process:restart"]);
  });

  it("offers a choice when both builds are newer, and downloads only the one picked", async () => {
    const shell = installFakeShell({
      "updater:check": STABLE,
      check_beta_update: { version: "1.6.0-beta.2" },
      download_beta_update: null,
      install_beta_update: null,
      "process:restart": null,
    });
    const { result } = await mountUpdater({ betaUpdatesEnabled: true });
    expect(result.current.status).toEqual({ status: "choice", stableVersion: "1.5.0", betaVersion: "1.6.0-beta.2" });
    expect(shell.invoke.mock.calls.some(([name]) => name.includes("download"))).toBe(false);

    await act(async () => result.current.chooseUpdate("beta"));
    await settle();
    expect(result.current.status).toEqual({ status: "ready", channel: "beta", version: "1.6.0-beta.2" });
    // No further check while an update waits.
    await act(async () => window.dispatchEvent(new Event("focus")));
    await settle();
    expect(shell.invoke.mock.calls.filter(([name]) => name === "updater:check")).toHaveLength(1);

    await act(async () => result.current.restartToUpdate());
    await settle();
    expect(shell.invoke.mock.calls.map(([name]) => name).slice(-2)).toEqual(["install_beta_update", "process:restart"]);
  });

  it("downloads the beta build when only the stable check fails, showing snake_case progress", async () => {
    const download = pending<null>();
    const shell = installFakeShell({
      "updater:check": failing("manifest unreachable"),
      check_beta_update: { version: "1.6.0-beta.2" },
      download_beta_update: () => download.promise,
    });
    const { result } = await mountUpdater({ releaseChannel: "beta" });
    await shell.emit(EVENTS.betaUpdateProgress, { event: "Started", data: { content_length: null } });
    await shell.emit(EVENTS.betaUpdateProgress, { event: "Progress", data: { chunk_length: 4096 } });
    expect(result.current.status).toEqual({ status: "downloading", progress: -1 });
    await shell.emit(EVENTS.betaUpdateProgress, { event: "Finished" });
    expect(result.current.status).toEqual({ status: "downloading", progress: 100 });
    download.resolve(null);
    await settle();
    expect(result.current.status).toEqual({ status: "ready", channel: "beta", version: "1.6.0-beta.2" });
  });

  it("fails only when both checks fail, with both texts, and checks again on the next focus", async () => {
    const shell = installFakeShell({
      "updater:check": failing("manifest unreachable"),
      check_beta_update: failing("failed to check for beta update: timed out"),
    });
    const { result } = await mountUpdater({ betaUpdatesEnabled: true });
    expect(result.current.status).toEqual({
      status: "error",
      message:
        "Stable update check failed: manifest unreachable; beta update check failed: failed to check for beta update: timed out",
    });
    await act(async () => window.dispatchEvent(new Event("focus")));
    await settle();
    expect(shell.invoke.mock.calls.filter(([name]) => name === "updater:check")).toHaveLength(2);
  });

  it("downloads a dev build through the native side", async () => {
    installFakeShell({ check_dev_update: { version: "1.5.0-dev.7" }, download_dev_update: null });
    const { result } = await mountUpdater({ releaseChannel: "dev" });
    expect(result.current.status).toEqual({ status: "ready", channel: "dev", version: "1.5.0-dev.7" });
  });

  it.each<[string, UpdaterInputs, Record<string, unknown>, string, string, Record<string, unknown>[]]>([
    [
      "stable",
      {},
      { "updater:check": STABLE, "updater:download": null },
      "updater:install",
      EVENTS.updaterInstallProgress,
      [{ event: "Started", data: { contentLength: 400 } }, { event: "Progress", data: { chunkLength: 100 } }],
    ],
    [
      "beta",
      { releaseChannel: "beta" },
      { "updater:check": null, check_beta_update: { version: "1.6.0-beta.2" }, download_beta_update: null },
      "install_beta_update",
      EVENTS.betaUpdateInstallProgress,
      [{ event: "Started", data: { content_length: 400 } }, { event: "Progress", data: { chunk_length: 100 } }],
    ],
  ])("shows how far the %s install has unpacked the package, then restarts", async (_, inputs, answers, install, event, steps) => {
    const installed = pending<null>();
    const shell = installFakeShell({ ...answers, [install]: () => installed.promise, "process:restart": null });
    const { result } = await mountUpdater(inputs);
    await act(async () => result.current.restartToUpdate());
    await settle();
    expect(result.current.status).toEqual({ status: "installing", progress: -1 });
    for (const step of steps) await shell.emit(event as never, step);
    expect(result.current.status).toEqual({ status: "installing", progress: 25 });
    await shell.emit(event as never, { event: "Finished" });
    expect(result.current.status).toEqual({ status: "installing", progress: 100 });
    installed.resolve(null);
    await settle();
    expect(shell.invoke.mock.calls.map(([name]) => name).slice(-2)).toEqual([install, "process:restart"]);
  });

  it("reports a failed beta install as its text", async () => {
    installFakeShell({
      check_beta_update: { version: "1.6.0-beta.2" },
      "updater:check": null,
      download_beta_update: null,
      install_beta_update: failing("failed to install beta update: disk full"),
    });
    const { result } = await mountUpdater({ releaseChannel: "beta" });
    await act(async () => result.current.restartToUpdate());
    await settle();
    expect(result.current.status).toEqual({ status: "error", message: "failed to install beta update: disk full" });
  });

  it("collapses a burst of triggers during a check into one more check", async () => {
    let answer = pending<null>();
    const shell = installFakeShell({ "updater:check": () => answer.promise });
    const checks = () => shell.invoke.mock.calls.filter(([name]) => name === "updater:check").length;
    const { result } = await mountUpdater({});
    expect(result.current.status).toEqual({ status: "checking" });
    await act(async () => {
      window.dispatchEvent(new Event("focus"));
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await shell.emit(EVENTS.appUpdateCheckRequested, null);
    await shell.emit(EVENTS.windowFocusChanged, true);
    await act(async () => void vi.advanceTimersByTime(UPDATE_CHECK_INTERVAL_MS));
    expect(checks()).toBe(1);
    const first = answer;
    answer = pending<null>();
    first.resolve(null);
    await settle();
    expect(checks()).toBe(2);
    answer.resolve(null);
    await settle();
    expect(checks()).toBe(2);
    expect(result.current.status).toEqual({ status: "up-to-date" });
  });

  it("checks every 15 minutes, on a shell focus gain but not a loss, and when the inputs change", async () => {
    const shell = installFakeShell({ "updater:check": null, check_beta_update: null });
    const checks = () => shell.invoke.mock.calls.filter(([name]) => name === "updater:check").length;
    const { rerender } = await mountUpdater({});
    expect(checks()).toBe(1);
    await act(async () => void vi.advanceTimersByTime(UPDATE_CHECK_INTERVAL_MS));
    await settle();
    expect(checks()).toBe(2);
    await shell.emit(EVENTS.windowFocusChanged, false);
    await settle();
    expect(checks()).toBe(2);
    await shell.emit(EVENTS.windowFocusChanged, true);
    await settle();
    expect(checks()).toBe(3);
    await rerender({ betaUpdatesEnabled: true });
    expect(checks()).toBe(4);
    expect(shell.invoke.mock.calls.filter(([name]) => name === "check_beta_update")).toHaveLength(1);
  });
});
