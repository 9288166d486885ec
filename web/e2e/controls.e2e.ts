import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Answer } from "./fake-bridge";
import { buildFixturePages } from "./fixture-pages";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { MAC_USER_AGENT } from "../src/test-support/user-agents";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness(await buildFixturePages());
});
afterAll(async () => {
  await harness?.close();
});

function openFixture(name: string, options: { query?: string; answers?: Record<string, Answer>; userAgent?: string } = {}) {
  return harness.open({
    label: "main",
    path: `e2e/fixtures/controls.html${options.query ?? ""}#${name}`,
    answers: options.answers,
    userAgent: options.userAgent,
  });
}

const changes = (view: OpenWindow) => view.page.evaluate(() => window.__changes);

describe("shortcut recorder", () => {
  async function startRecording(view: OpenWindow) {
    await view.page.getByRole("button", { name: /^Change shortcut/ }).click();
    await view.page.getByRole("textbox", { name: "Press keys to record shortcut" }).waitFor();
    await view.page.waitForFunction(() => document.activeElement?.getAttribute("role") === "textbox");
  }

  it.each([
    { desktop: "Linux", userAgent: undefined, usual: "Alt + Space", held: "ShiftSuperJ", recorded: "Shift + Super + J" },
    { desktop: "a Mac", userAgent: MAC_USER_AGENT, usual: "Opt + Space", held: "⇧⌘J", recorded: "Shift + Cmd + J" },
  ])("records a chord corrected while its modifiers stay held, on full release, named as on $desktop", async ({ userAgent, usual, held, recorded }) => {
    const view = await openFixture("recorder", { userAgent });
    await view.page.getByRole("button", { name: `Change shortcut (${usual})` }).waitFor();
    await startRecording(view);
    const { keyboard } = view.page;
    for (const key of ["Shift", "Meta", "KeyK"]) await keyboard.down(key);
    await keyboard.up("KeyK");
    await keyboard.down("KeyJ");
    await expect.poll(() => view.page.getByRole("textbox").textContent()).toBe(held);
    for (const key of ["KeyJ", "Meta"]) await keyboard.up(key);
    expect(await changes(view)).toEqual([]);
    await keyboard.up("Shift");
    await view.page.getByRole("button", { name: `Change shortcut (${recorded})` }).waitFor();
    expect(await changes(view)).toEqual(["Shift+Command+J"]);
    await view.page.context().close();
  });

  it("resets to the default on Escape, even with a modifier held", async () => {
    const view = await openFixture("recorder");
    await startRecording(view);
    await view.page.keyboard.down("Control");
    await view.page.keyboard.press("Escape");
    await view.page.getByRole("button", { name: "Change shortcut (Alt + Space)" }).waitFor();
    expect(await changes(view)).toEqual(["Alt+Space"]);
    await view.page.context().close();
  });

  it("keeps recording after a lone key or lone modifier, and a lost focus ends it unchanged", async () => {
    const view = await openFixture("recorder");
    await startRecording(view);
    await view.page.keyboard.press("KeyK");
    await view.page.keyboard.press("Meta");
    const box = view.page.getByRole("textbox");
    expect(await box.textContent()).toBe("Super");
    await box.evaluate((element: HTMLElement) => element.blur());
    await view.page.getByRole("button", { name: "Change shortcut (Alt + Space)" }).waitFor();
    expect(await changes(view)).toEqual([]);
    await view.page.context().close();
  });
});

describe("sign-in form", () => {
  const SIGNED_OUT = {
    get_auth_status: { ok: { kind: "signedOut" } },
    take_auth_error: { ok: null },
    request_sign_in_link: { ok: "Check your email for the link." },
  };

  it("sends the trimmed address with its local part as the name and shows the sent view", async () => {
    const view = await openFixture("sign-in", { answers: SIGNED_OUT });
    const button = view.page.getByRole("button", { name: "Continue" });
    expect(await button.isDisabled()).toBe(true);
    await view.page.getByRole("textbox", { name: "Email address" }).fill("  ada@example.com ");
    await button.click();
    await view.page.getByRole("heading", { name: "Check your inbox" }).waitFor();
    expect(await view.page.getByText("We sent a sign-in link to").textContent()).toBe("We sent a sign-in link to ada@example.com.");
    const sent = (await view.calls()).filter((call) => call.name === "request_sign_in_link");
    expect(sent.map((call) => call.args)).toEqual([{ email: "ada@example.com", name: "ada" }]);
    await view.page.getByRole("button", { name: "Use a different email" }).click();
    expect(await view.page.getByRole("textbox", { name: "Email address" }).inputValue()).toBe("ada@example.com");
    expect(await view.page.getByText("Check your email for the link.").isVisible()).toBe(true);
    await view.page.context().close();
  });

  it("shows a failed request's text and stays editable", async () => {
    const view = await openFixture("sign-in", { answers: { ...SIGNED_OUT, request_sign_in_link: { err: "Too many requests" } } });
    await view.page.getByRole("textbox", { name: "Email address" }).fill("ada@example.com");
    await view.page.getByRole("textbox", { name: "Email address" }).press("Enter");
    expect(await view.page.getByRole("alert").textContent()).toBe("Too many requests");
    expect(await view.page.getByRole("button", { name: "Continue" }).isEnabled()).toBe(true);
    await view.page.context().close();
  });

  it("shows an auth:error text literally and takes the stored error", async () => {
    const view = await openFixture("sign-in", { answers: SIGNED_OUT });
    await expect.poll(async () => (await view.calls()).filter((call) => call.name === "take_auth_error").length).toBe(1);
    await view.emit("auth:error", '<img src=x onerror="window.__changes.push(1)"><b>Link expired</b>');
    const alert = view.page.getByRole("alert");
    expect(await alert.textContent()).toBe('<img src=x onerror="window.__changes.push(1)"><b>Link expired</b>');
    expect(await alert.locator("b, img").count()).toBe(0);
    await expect.poll(async () => (await view.calls()).filter((call) => call.name === "take_auth_error").length).toBe(2);
    expect(await changes(view)).toEqual([]);
    await view.page.context().close();
  });

  it("reports a sign-in already present at mount", async () => {
    const status = { kind: "signedIn", userId: "u1", email: "ada@example.com", name: "Ada", username: "ada", avatarUrl: null };
    const view = await openFixture("sign-in", { answers: { ...SIGNED_OUT, get_auth_status: { ok: status } } });
    await expect.poll(() => changes(view)).toEqual(["signedIn"]);
    await view.page.context().close();
  });
});

describe("popover", () => {
  const box = (view: OpenWindow, selector: string) =>
    view.page.locator(selector).evaluate((element) => element.getBoundingClientRect().toJSON() as DOMRect);

  async function openMenu(view: OpenWindow) {
    await view.page.getByRole("button", { name: "Theme" }).click();
    await view.page.waitForFunction(() => document.activeElement?.getAttribute("role") === "menuitem");
  }

  it("stays 8 px inside the right edge and gives the focus back to its trigger on Escape", async () => {
    const view = await openFixture("menu", { query: "?left=760&top=20" });
    await openMenu(view);
    expect((await box(view, "[data-vx-popover]")).left).toBe(800 - 200 - 8);
    expect(await view.page.getByRole("button", { name: "Theme" }).getAttribute("aria-expanded")).toBe("true");
    await view.page.keyboard.press("Escape");
    await view.page.locator("[data-vx-popover]").waitFor({ state: "detached" });
    expect(await view.page.evaluate(() => document.activeElement?.textContent)).toBe("Theme");
    await view.page.context().close();
  });

  it("opens above an anchor near the bottom and closes on a press outside", async () => {
    const view = await openFixture("menu", { query: "?left=20&top=540" });
    await openMenu(view);
    const anchor = await box(view, "button[aria-haspopup]");
    expect((await box(view, "[data-vx-popover]")).bottom).toBe(anchor.top - 8);
    await view.page.mouse.click(400, 100);
    await view.page.locator("[data-vx-popover]").waitFor({ state: "detached" });
    await view.page.context().close();
  });
});

describe("overlay and companion bar styles", () => {
  // Width of the shape at `progress` of its running width transition, read by pausing it there.
  function widthAt(view: OpenWindow, progress: number) {
    return view.page.evaluate((p) => {
      const shape = document.querySelector<HTMLElement>("[data-testid=shape]")!;
      const transition = shape
        .getAnimations()
        .find((animation) => (animation as CSSTransition).transitionProperty === "width") as CSSTransition;
      const timing = transition.effect!.getComputedTiming();
      transition.pause();
      transition.currentTime = Number(timing.delay) + Number(timing.duration) * p;
      return parseFloat(getComputedStyle(shape).width);
    }, progress);
  }

  it("grows the shape with an overshoot and shrinks it without one", async () => {
    const view = await openFixture("overlay");
    await view.page.emulateMedia({ reducedMotion: "no-preference" });
    const shape = view.page.getByTestId("shape");
    await shape.evaluate((element: HTMLElement) => {
      element.style.width = "200px";
      getComputedStyle(element).width;
      element.dataset.expanded = "";
      element.style.width = "400px";
    });
    expect(await widthAt(view, 22 / 36)).toBeCloseTo(200 + 200 * 1.0631, 0);
    await shape.evaluate((element: HTMLElement) => {
      element.getAnimations().forEach((animation) => animation.finish());
      delete element.dataset.expanded;
      element.style.width = "200px";
    });
    for (const progress of [0.25, 0.5, 0.75, 0.95]) expect(await widthAt(view, progress)).toBeGreaterThanOrEqual(200);
    await view.page.context().close();
  });

  it("places the rows below the hidden band and drops transitions under reduced motion", async () => {
    const view = await openFixture("overlay");
    const shape = view.page.getByTestId("shape");
    await shape.evaluate((element: HTMLElement) => element.style.setProperty("--notch-occluded-top", "41px"));
    expect(await view.page.getByTestId("row").evaluate((element: HTMLElement) => element.offsetTop)).toBe(41);
    expect(await shape.evaluate((element) => getComputedStyle(element).transitionDuration)).toMatch(/^0s/);
    await view.page.emulateMedia({ reducedMotion: "no-preference" });
    expect(await shape.evaluate((element) => getComputedStyle(element).transitionDuration)).toBe("0.76s, 0.72s, 0.76s, 0.72s");
    await view.page.context().close();
  });

  it("draws the ready bar's glass", async () => {
    const view = await openFixture("bubble");
    await view.page.evaluate(() => document.documentElement.classList.add("bubble-window"));
    const style = await view.page.getByTestId("bubble").evaluate((element) => {
      const computed = getComputedStyle(element);
      return { border: computed.borderTopColor, filter: computed.backdropFilter, shadow: computed.boxShadow };
    });
    expect(style.border).toBe("rgba(34, 197, 94, 0.45)");
    expect(style.filter).toBe("blur(40px) saturate(2.1)");
    expect(style.shadow).toContain("rgba(34, 197, 94, 0.2) 0px 0px 0px 1px");
    await view.page.context().close();
  });
});
