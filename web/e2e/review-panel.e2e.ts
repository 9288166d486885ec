import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { pinClock } from "./pinned-clock";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const REVIEW = { id: 7, text: "Hello world", wordCount: 2, durationSecs: 1.5, tone: "natural", language: "en" };
const RECORD = {
  id: 7,
  rawText: "hello world",
  finalText: "Dear team, hello world.",
  timestamp: 0,
  durationSecs: 1.5,
  language: "en",
  wordCount: 4,
  audioPath: null,
  audioSaved: false,
  status: "complete",
  error: null,
};

// The review window on a paused clock, its card loaded from a "transcript:review".
async function openReview(deviceScaleFactor = 1): Promise<OpenWindow> {
  const view = await harness.open({
    label: "review",
    deviceScaleFactor,
    answers: {
      get_pending_review: { ok: null },
      update_review_transcript: { ok: RECORD },
      repolish_review_transcript: { ok: RECORD },
      dismiss_review: { ok: null },
    },
  });
  await pinClock(view);
  await expect.poll(async () => (await view.calls()).some((call) => call.name === "get_pending_review")).toBe(true);
  await view.emit("transcript:review", REVIEW);
  await field(view.page).waitFor();
  return view;
}

const field = (page: Page) => page.getByRole("textbox", { name: "Transcript text" });
const card = (page: Page) => page.getByRole("region", { name: "Review transcript" });
const named = async (view: OpenWindow, name: string) => (await view.calls()).filter((call) => call.name === name);

// The card's buttons whose text is cut short: any of them, or an element inside, wider inside
// than it shows.
function cutButtons(page: Page): Promise<string[]> {
  return card(page)
    .locator("button")
    .evaluateAll((buttons) =>
      buttons
        .filter((button) => [button, ...button.querySelectorAll("span")].some((element) => element.scrollWidth > element.clientWidth))
        .map((button) => button.getAttribute("aria-label") ?? button.textContent ?? ""),
    );
}

describe("review panel", () => {
  it.each([1, 2])("shows its buttons' texts whole at a device scale of %i", async (deviceScaleFactor) => {
    const view = await openReview(deviceScaleFactor);
    const translate = view.page.getByRole("button", { name: "Translate transcript" });
    expect(await translate.textContent()).toBe("Translate");
    expect(await cutButtons(view.page)).toEqual([]);

    await view.answer("translate_review_transcript", { ok: { text: "Halo dunia", sourceLanguage: "en" } });
    await translate.click();
    await view.page.getByRole("menuitemradio", { name: "Indonesian" }).click();
    await expect.poll(() => translate.textContent()).toBe("Indonesian");
    expect(await cutButtons(view.page)).toEqual([]);
    await view.page.context().close();
  });

  it("shows why a selected word could not join the vocabulary, as the native side says it", async () => {
    const view = await openReview();
    const refusal = "Cannot read /home/ada/.local/share/tarnwick/words.json: Permission denied";
    await view.answer("add_review_vocabulary", { err: refusal });
    await field(view.page).press("End");
    for (let i = 0; i < 5; i += 1) await field(view.page).press("Shift+ArrowLeft");
    const add = card(view.page).getByRole("button", { name: /^Add / });
    await add.click();
    await card(view.page).getByRole("status").getByText(refusal).waitFor();
    expect(await named(view, "add_review_vocabulary")).toHaveLength(1);
    await view.page.context().close();
  });

  it("saves a corrected word once, after the pause in typing", async () => {
    const view = await openReview();
    await field(view.page).fill("Helo");
    await view.page.clock.runFor(200);
    await field(view.page).fill("Hello");
    await view.page.clock.runFor(449);
    expect(await named(view, "update_review_transcript")).toEqual([]);
    await view.page.clock.runFor(1);
    await expect.poll(() => named(view, "update_review_transcript")).toHaveLength(1);
    expect((await named(view, "update_review_transcript"))[0]?.args).toEqual({ id: 7, text: "Hello" });
    await view.page.clock.runFor(1_000);
    expect(await named(view, "update_review_transcript")).toHaveLength(1);
    await view.page.close();
  });

  it("switches back to a tone it has already fetched without asking again", async () => {
    const view = await openReview();
    await card(view.page).hover();
    const tone = view.page.getByRole("button", { name: "Change tone" });
    await tone.click();
    await view.page.getByRole("menuitemradio", { name: "Professional" }).click();
    await expect.poll(() => field(view.page).inputValue()).toBe("Dear team, hello world.");
    await tone.click();
    await view.page.getByRole("menuitemradio", { name: "Natural" }).click();
    await expect.poll(() => field(view.page).inputValue()).toBe("Hello world");
    expect(await named(view, "repolish_review_transcript")).toHaveLength(1);
    await view.page.close();
  });

  it("closes after five seconds alone, and not while the pointer rests on it", async () => {
    const view = await openReview();
    await card(view.page).hover();
    await view.page.clock.runFor(6_000);
    expect(await named(view, "dismiss_review")).toEqual([]);

    await view.page.mouse.move(790, 590);
    await view.page.clock.runFor(4_999);
    expect(await named(view, "dismiss_review")).toEqual([]);
    await view.page.clock.runFor(1);
    await expect.poll(() => named(view, "dismiss_review")).toHaveLength(1);
    await view.page.close();
  });

  it.each([
    {
      action: "tone change",
      command: "repolish_review_transcript",
      answer: { ok: RECORD },
      start: async (page: Page) => {
        await page.getByRole("button", { name: "Change tone" }).click();
        await page.getByRole("menuitemradio", { name: "Professional" }).click();
      },
    },
    {
      action: "translation",
      command: "translate_review_transcript",
      answer: { ok: { text: "Bonjour le monde", sourceLanguage: "en" } },
      start: async (page: Page) => {
        await page.getByRole("button", { name: "Translate transcript" }).click();
        await page.getByRole("menuitemradio", { name: "French" }).click();
      },
    },
    {
      action: "copy",
      command: "copy_review_transcript",
      answer: { ok: null },
      start: (page: Page) => page.getByRole("button", { name: "Copy transcript" }).click(),
    },
  ])("keeps a $action answered late off the next review's card", async ({ command, answer, start }) => {
    const view = await openReview();
    await view.hold(command);
    await start(view.page);
    await expect.poll(() => named(view, command)).toHaveLength(1);
    await view.emit("transcript:review", { ...REVIEW, id: 8, text: "Second take" });
    await view.page.clock.runFor(300); // the first card's exit
    await expect.poll(() => field(view.page).inputValue()).toBe("Second take");

    await view.release(command, answer);
    expect(await field(view.page).inputValue()).toBe("Second take");
    expect(await view.page.getByRole("button", { name: "Change tone" }).textContent()).toBe("Natural");
    expect(await view.page.getByRole("button", { name: "Translate transcript" }).textContent()).toBe("Translate");
    expect(await view.page.getByRole("button", { name: "Copy transcript" }).textContent()).toBe("Copy");

    await field(view.page).fill("Second take, edited");
    await view.page.clock.runFor(450);
    await expect.poll(() => named(view, "update_review_transcript")).toHaveLength(1);
    expect((await named(view, "update_review_transcript"))[0]?.args).toEqual({ id: 8, text: "Second take, edited" });
    await view.page.close();
  });
});
