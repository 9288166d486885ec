import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { WINDOW_PAGES } from "../src/window-table";
import { startHarness, type Harness, type OpenWindow } from "./harness";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

// The chunk of a page is named after its module's file, without the window's folder.
const PAGE_MODULES = [...WINDOW_PAGES.values()].map(({ module }) => module.slice(module.lastIndexOf("/") + 1));

function pageModulesLoaded(view: OpenWindow): string[] {
  return PAGE_MODULES.filter((module) => view.requests.some((p) => p.startsWith(`/assets/${module}-`)));
}

function documentClasses(view: OpenWindow) {
  return view.page.evaluate(() => ({
    html: [...document.documentElement.classList].filter((c) => c !== "dark"),
    body: [...document.body.classList],
    root: document.getElementById("root")!.innerHTML,
  }));
}

describe("window router", () => {
  it.each([
    ["main", "main-app", "panel-window", []],
    ["bubble", "bubble-app", "bubble-window", ["bubble-window"]],
    ["notch", "notch-overlay-app", "notch-window", ["notch-window"]],
    ["review", "transcript-review-app", "review-window", ["review-window"]],
    ["onboarding", "onboarding-app", "onboarding-window", ["onboarding-window"]],
    ["whats-new", "whats-new-app", "onboarding-window", ["onboarding-window"]],
  ])("%s loads only its own page, which marks the document", async (label, module, bodyClass, htmlClasses) => {
    const view = await harness.open({ label });
    await view.page.waitForFunction((c) => document.body.classList.contains(c), bodyClass);
    const classes = await documentClasses(view);
    expect({ html: classes.html, body: classes.body }).toEqual({ html: htmlClasses, body: [bodyClass] });
    expect(pageModulesLoaded(view)).toEqual([module]);
    await view.page.context().close();
  });

  it.each(["WHATS-NEW", "settings", "constructor", ""])("label %j renders nothing and loads no page", async (label) => {
    const view = await harness.open({ label });
    // The page is chosen while the entry module runs, before the load event: nothing can follow.
    await view.page.evaluate(() => new Promise(requestAnimationFrame));
    expect(await documentClasses(view)).toEqual({ html: [], body: [], root: "" });
    expect(pageModulesLoaded(view)).toEqual([]);
    expect(await view.calls()).toEqual([]);
    await view.page.context().close();
  });

  it("shows the overlay page again after a reload", async () => {
    const view = await harness.open({ label: "notch" });
    await view.page.waitForFunction(() => document.documentElement.classList.contains("notch-window"));
    await view.page.reload();
    await view.page.waitForFunction(() => document.body.classList.contains("notch-window"));
    expect(pageModulesLoaded(view)).toEqual(["notch-overlay-app"]);
    await view.page.context().close();
  });
});
