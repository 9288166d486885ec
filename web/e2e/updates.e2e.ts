import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Answer } from "./fake-bridge";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { SIGNED_IN } from "./main-window-fixture";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const RELEASE = { hasDevTools: false, forceOnboardingEveryLaunch: false, autoUpdateEnabled: true };
const STABLE = { version: "1.5.0", currentVersion: "1.4.0", date: null, body: null, rawJson: {} };

function openMain(answers: Record<string, Answer>, settings: { betaUpdatesEnabled?: boolean } = {}) {
  return harness.open({
    label: "main",
    settings,
    answers: {
      get_auth_status: { ok: SIGNED_IN },
      get_dictation_state: { ok: "idle" },
      get_dev_tools_state: { ok: { available: false, visible: false } },
      download_beta_update: { ok: null },
      install_beta_update: { ok: null },
      "process:restart": { ok: null },
      ...answers,
    },
  });
}

const names = async (view: OpenWindow) => (await view.calls()).map((call) => call.name);

// The Help button, whichever face an update gives it.
const helpButton = (view: OpenWindow) =>
  view.page.getByRole("button", { name: /^(Help|Update available|Downloading update)$/ });

async function openHelp(view: OpenWindow) {
  await helpButton(view).click();
  return view.page.getByRole("menu", { name: "Help" });
}

describe("update rows of the Help menu", () => {
  it("downloads the only beta build by itself, then restarts into it", async () => {
    const view = await openMain({
      get_release_info: { ok: { ...RELEASE, channel: "beta" } },
      "updater:check": { err: "manifest unreachable" },
      check_beta_update: { ok: { version: "0.6.0-beta.1" } },
    });
    const help = view.page.getByRole("button", { name: "Update available" });
    await help.waitFor();
    expect(await help.getAttribute("title")).toBe("Update available");
    expect(await help.getAttribute("class")).toContain("update-border-beam");
    expect(await help.locator("svg.lucide-download").count()).toBe(1);
    const menu = await openHelp(view);
    await menu.getByText("Beta 0.6.0-beta.1 ready.").waitFor();
    await menu.getByRole("menuitem", { name: "Restart to update" }).click();
    await expect.poll(async () => (await names(view)).filter((name) => name === "install_beta_update" || name === "process:restart")).toEqual([
      "install_beta_update",
      "process:restart",
    ]);
    expect(await menu.count()).toBe(0);
  });

  it("shows how far the install has unpacked the package until it restarts", async () => {
    const view = await openMain({
      get_release_info: { ok: { ...RELEASE, channel: "beta" } },
      "updater:check": { ok: null },
      check_beta_update: { ok: { version: "0.6.0-beta.1" } },
    });
    await view.hold("install_beta_update");
    const menu = await openHelp(view);
    await menu.getByRole("menuitem", { name: "Restart to update" }).click();
    const reopened = await openHelp(view);
    await reopened.getByText("Installing…").waitFor();
    await view.emit("beta-update:install-progress", { event: "Started", data: { content_length: 400 } });
    await view.emit("beta-update:install-progress", { event: "Progress", data: { chunk_length: 300 } });
    await reopened.getByText("Installing 75%").waitFor();
    expect(await names(view)).not.toContain("process:restart");
    await view.release("install_beta_update");
    await expect.poll(async () => (await names(view)).includes("process:restart")).toBe(true);
  });

  it("says why a copy outside its application folder cannot restart into the update", async () => {
    const reason = "This copy of TarnWick is not running from its application folder, so it cannot update itself.";
    const view = await openMain({
      get_release_info: { ok: { ...RELEASE, channel: "beta" } },
      "updater:check": { ok: null },
      check_beta_update: { ok: { version: "0.6.0-beta.1" } },
      "updater:installable": { ok: { installable: false, reason } },
    });
    const menu = await openHelp(view);
    await menu.getByText("Beta 0.6.0-beta.1 ready.").waitFor();
    await menu.getByText(reason).waitFor();
    expect(await menu.getByRole("menuitem", { name: "Restart to update" }).count()).toBe(0);
    expect(await names(view)).not.toContain("install_beta_update");
  });

  it("offers the choice when both builds are newer and fetches only the one picked", async () => {
    const view = await openMain(
      {
        get_release_info: { ok: { ...RELEASE, channel: "stable" } },
        "updater:check": { ok: STABLE },
        check_beta_update: { ok: { version: "1.6.0-beta.2" } },
      },
      { betaUpdatesEnabled: true },
    );
    await view.page.getByRole("button", { name: "Update available" }).waitFor();
    const menu = await openHelp(view);
    await menu.getByRole("menuitem", { name: "Update to 1.5.0" }).waitFor();
    expect(await names(view)).not.toContain("download_beta_update");
    await menu.getByRole("menuitem", { name: "Update to beta 1.6.0-beta.2" }).click();
    const reopened = await openHelp(view);
    await reopened.getByText("Beta 1.6.0-beta.2 ready.").waitFor();
    expect(await names(view)).not.toContain("updater:download");
  });

  it("shows no update rows when nothing is newer", async () => {
    const view = await openMain({
      get_release_info: { ok: { ...RELEASE, channel: "stable" } },
      "updater:check": { ok: null },
    });
    await expect.poll(async () => (await names(view)).includes("updater:check")).toBe(true);
    const help = view.page.getByRole("button", { name: "Help" });
    expect(await help.getAttribute("class")).not.toContain("update-border-beam");
    expect(await help.locator("svg.lucide-circle-question-mark, svg.lucide-circle-help").count()).toBe(1);
    const menu = await openHelp(view);
    await menu.getByRole("menuitem", { name: "What's new" }).waitFor();
    expect(await menu.getByRole("status").count()).toBe(0);
    expect(await menu.getByRole("separator").count()).toBe(0);
  });
});
