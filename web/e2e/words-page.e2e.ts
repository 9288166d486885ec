import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHarness, type Harness, type OpenWindow } from "./harness";
import { callsOf, openMainWindow, showView, type Answers } from "./main-window-fixture";

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.close();
});

const SIGNATURE = { id: "s-1", name: "Signature", trigger: "ma signature", expansion: "Best,\nAda" };
// As stored by an older version: its words were kept as typed, repeats included.
const LEGACY = { vocabulary: ["Helm", "Helm", "helm"], snippets: [SIGNATURE], cue: "tarn insert", syncedAt: 0, dirty: false, revision: "w0" };

const field = (view: OpenWindow) => view.page.getByRole("textbox", { name: "Add vocabulary word" });
const chips = (view: OpenWindow) =>
  view.page.getByRole("button", { name: /^Remove / }).evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label")!.slice(7)));
const saves = (view: OpenWindow) => callsOf(view, "save_words");

async function openWords(answers: Answers) {
  const view = await openMainWindow(harness, { answers });
  await showView(view, "words", "Words");
  await field(view).waitFor();
  return view;
}

describe("words page", () => {
  it("adds a chip on a comma, saves the whole document and shows it as the native side normalised it", async () => {
    const view = await openWords({
      get_words: { ok: LEGACY },
      save_words: { ok: { ...LEGACY, vocabulary: ["Helm", "helm", "Kubernetes"], dirty: true } },
    });
    expect(await chips(view)).toEqual(["Helm", "Helm", "helm"]);
    await field(view).pressSequentially("Kubernetes,");
    expect(await field(view).inputValue()).toBe("");
    await expect.poll(() => saves(view)).toEqual([
      { words: { vocabulary: ["Helm", "Helm", "helm", "Kubernetes"], snippets: [SIGNATURE], cue: "tarn insert", revision: "w0" } },
    ]);
    await expect.poll(() => chips(view)).toEqual(["Helm", "helm", "Kubernetes"]);
    await view.page.context().close();
  });

  it("adds nothing for a word already there and takes the last chip back on Backspace", async () => {
    const doc = { ...LEGACY, vocabulary: ["Kubernetes"] };
    const view = await openWords({ get_words: { ok: doc }, save_words: { ok: { ...doc, vocabulary: [] } } });
    await field(view).pressSequentially("  Kubernetes ");
    await field(view).press("Enter");
    expect(await chips(view)).toEqual(["Kubernetes"]);
    await field(view).press("Backspace");
    await expect.poll(() => chips(view)).toEqual([]);
    await field(view).press("Backspace");
    expect((await saves(view)).map((args) => (args.words as { vocabulary: string[] }).vocabulary)).toEqual([[]]);
    await view.page.context().close();
  });

  it("reads the card of a snippet with the cue and deletes it only after the confirmation", async () => {
    const view = await openWords({ get_words: { ok: LEGACY }, save_words: { ok: { ...LEGACY, snippets: [] } } });
    await view.page.getByText('Say "tarn insert ma signature"').waitFor();
    await view.page.getByRole("button", { name: "Delete Signature" }).click();
    expect(await saves(view)).toEqual([]);
    await view.page.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(async () => (await saves(view)).map((args) => (args.words as { snippets: unknown[] }).snippets)).toEqual([[]]);
    await view.page.getByText("Signature").waitFor({ state: "detached" });
    await view.page.context().close();
  });

  it("saves a new snippet only when complete, trimmed but for its expansion, and appended", async () => {
    const view = await openWords({ get_words: { ok: LEGACY }, save_words: { ok: LEGACY } });
    await view.page.getByRole("button", { name: "New snippet" }).click();
    const save = view.page.getByRole("button", { name: "Save snippet" });
    await view.page.getByRole("textbox", { name: "Name" }).fill(" Address ");
    await view.page.getByRole("textbox", { name: "Trigger" }).fill(" my address ");
    await view.page.getByRole("textbox", { name: "Expansion" }).fill("   ");
    expect(await save.isDisabled()).toBe(true);
    await view.page.getByRole("textbox", { name: "Expansion" }).fill(" 1 Main St\n");
    await save.click();
    await expect.poll(async () => (await saves(view)).length).toBe(1);
    const { snippets } = (await saves(view))[0]!.words as { snippets: Record<string, string>[] };
    expect(snippets[0]).toEqual(SIGNATURE);
    expect(snippets[1]).toMatchObject({ name: "Address", trigger: "my address", expansion: " 1 Main St\n" });
    expect(snippets[1]!.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    await view.page.getByRole("button", { name: "Save snippet" }).waitFor({ state: "detached" });
    await view.page.context().close();
  });

  it("restores the saved cue when the field is left blank, and saves a changed one trimmed", async () => {
    const view = await openWords({ get_words: { ok: LEGACY }, save_words: { ok: { ...LEGACY, cue: "insert now" } } });
    const cue = view.page.getByRole("textbox", { name: "Cue word" });
    await cue.fill("   ");
    await cue.press("Enter");
    expect(await cue.inputValue()).toBe("tarn insert");
    await cue.fill(" insert now ");
    await cue.press("Enter");
    await expect.poll(async () => (await saves(view)).map((args) => (args.words as { cue: string }).cue)).toEqual(["insert now"]);
    await view.page.getByText('Say "insert now ma signature"').waitFor();
    await view.page.context().close();
  });

  it("builds each edit on the newest answer, never on one that a later edit outdated", async () => {
    const view = await openWords({ get_words: { ok: LEGACY }, save_words: { ok: LEGACY } });
    await view.hold("save_words");
    await field(view).pressSequentially("Alpha,");
    await field(view).pressSequentially("Beta,");
    // The answer to the first save comes late, normalised and without Beta.
    await view.release("save_words", { ok: { ...LEGACY, vocabulary: ["Helm", "helm", "Alpha"] } });
    await field(view).pressSequentially("Gamma,");
    expect(await chips(view)).toEqual(["Helm", "Helm", "helm", "Alpha", "Beta", "Gamma"]);
    await view.release("save_words", { ok: { ...LEGACY, vocabulary: ["Helm", "helm", "Alpha", "Beta"] } });
    await view.release("save_words", { ok: { ...LEGACY, vocabulary: ["Helm", "helm", "Alpha", "Beta", "Gamma"] } });
    await expect.poll(() => chips(view)).toEqual(["Helm", "helm", "Alpha", "Beta", "Gamma"]);
    // Each save is its own edit applied to the answer before it, as the native side normalised it.
    expect((await saves(view)).map((args) => (args.words as { vocabulary: string[] }).vocabulary)).toEqual([
      ["Helm", "Helm", "helm", "Alpha"],
      ["Helm", "helm", "Alpha", "Beta"],
      ["Helm", "helm", "Alpha", "Beta", "Gamma"],
    ]);
    await view.page.context().close();
  });

  it("keeps a term added from the review panel while it saves an edit built on an older read", async () => {
    const view = await openWords({ get_words: { ok: { ...LEGACY, revision: "w1" } } });
    // The review panel adds a term; the page is still on its older copy.
    await view.answer("get_words", { ok: { ...LEGACY, vocabulary: ["Helm", "helm", "Kubernetes"], revision: "w2" } });
    await view.hold("save_words");
    await field(view).pressSequentially("Zig,");
    await view.release("save_words", { err: "The words changed since they were read" });
    await view.release("save_words", { ok: { ...LEGACY, vocabulary: ["Helm", "helm", "Kubernetes", "Zig"], revision: "w3" } });
    expect(await saves(view)).toEqual([
      { words: { vocabulary: ["Helm", "Helm", "helm", "Zig"], snippets: [SIGNATURE], cue: "tarn insert", revision: "w1" } },
      { words: { vocabulary: ["Helm", "helm", "Kubernetes", "Zig"], snippets: [SIGNATURE], cue: "tarn insert", revision: "w2" } },
    ]);
    await expect.poll(() => chips(view)).toEqual(["Helm", "helm", "Kubernetes", "Zig"]);

    // The next edit is built on the answer and its revision, without another read.
    await view.hold("save_words");
    await view.page.getByRole("button", { name: "Remove Helm", exact: true }).click();
    await expect.poll(async () => (await saves(view)).length).toBe(3);
    expect((await saves(view))[2]).toEqual({ words: { vocabulary: ["helm", "Kubernetes", "Zig"], snippets: [SIGNATURE], cue: "tarn insert", revision: "w3" } });
    expect(await callsOf(view, "get_words")).toHaveLength(2);
    await view.page.context().close();
  });

  it("shows why a save failed, naming the words file", async () => {
    const refusal = "Cannot read /home/ada/.local/share/tarnwick/words.json: Permission denied";
    const view = await openWords({ get_words: { ok: LEGACY }, save_words: { err: refusal } });
    await field(view).pressSequentially("Zig,");
    await view.page.getByRole("alert").getByText(refusal).waitFor();
    await view.page.context().close();
  });

  it("reloads on words:updated", async () => {
    const view = await openWords({ get_words: { ok: LEGACY } });
    await view.answer("get_words", { ok: { ...LEGACY, vocabulary: ["Zig"] } });
    await view.emit("words:updated");
    await expect.poll(() => chips(view)).toEqual(["Zig"]);
    await view.page.context().close();
  });
});
