import { describe, expect, it } from "vitest";
import type { WordsDoc } from "../../../bridge";
import { wordsChange, wordsInput } from "./words-doc";

const SIG = { id: "s-1", name: "Signature", trigger: "ma signature", expansion: "Best" };
const ADDR = { id: "s-2", name: "Address", trigger: "my address", expansion: "1 Main St" };
const doc = (vocabulary: string[], snippets = [SIG], cue = "tarn insert"): WordsDoc => ({ vocabulary, snippets, cue, syncedAt: 0, dirty: false });

describe("wordsChange", () => {
  it("keeps what landed meanwhile while adding and removing terms", () => {
    const shown = doc(["Helm", "Zig"]);
    const change = wordsChange(shown, { ...shown, vocabulary: ["Zig", "Rust"] });
    const now = doc(["Helm", "Zig", "Kubernetes"]);
    expect(change(now).vocabulary).toEqual(["Zig", "Kubernetes", "Rust"]);
  });

  it("saves and deletes snippets by id over the current list, and leaves the cue unless changed", () => {
    const shown = doc([], [SIG]);
    const edited = { ...SIG, expansion: "Cheers" };
    const now = doc(["Kubernetes"], [SIG, ADDR], "insert now");
    expect(wordsChange(shown, { ...shown, snippets: [edited] })(now)).toMatchObject({
      vocabulary: ["Kubernetes"],
      snippets: [edited, ADDR],
      cue: "insert now",
    });
    expect(wordsChange(shown, { ...shown, snippets: [] })(now).snippets).toEqual([ADDR]);
    expect(wordsChange(shown, { ...shown, cue: "say" })(now).cue).toBe("say");
  });
});

describe("wordsInput", () => {
  it("names the revision the edit was built on, and refuses a copy without one", () => {
    expect(wordsInput({ ...doc(["a"]), revision: "r7" }).revision).toBe("r7");
    expect(() => wordsInput(doc(["a"]))).toThrow("These words were not read from TarnWick, so they were not saved");
  });
});
