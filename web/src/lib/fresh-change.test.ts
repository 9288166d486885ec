import { describe, expect, it, vi } from "vitest";
import { applyFreshChange } from "./fresh-change";

type Doc = { words: string[]; revision: string };

const STALE = new Error("The words changed since they were read");
const addWord = (word: string) => (doc: Doc) => ({ ...doc, words: [...doc.words, word] });

// A native store that refuses a save built on another revision than its own.
function store(initial: Doc) {
  let current = initial;
  let next = 0;
  return {
    read: vi.fn(async () => structuredClone(current)),
    save: vi.fn(async (doc: Doc) => {
      if (doc.revision !== current.revision) throw STALE;
      current = { ...doc, revision: `r${++next}` };
      return structuredClone(current);
    }),
    // Something else changes the document meanwhile.
    land(word: string) {
      current = { words: [...current.words, word], revision: `r${++next}` };
    },
    get current() {
      return current;
    },
  };
}

describe("applyFreshChange", () => {
  it("saves the change on the copy the page holds without reading first", async () => {
    const native = store({ words: ["Helm"], revision: "r0" });
    const saved = await applyFreshChange({ ...native, change: addWord("Zig"), base: { words: ["Helm"], revision: "r0" } });
    expect(saved.words).toEqual(["Helm", "Zig"]);
    expect(native.read).not.toHaveBeenCalled();
  });

  it("applies the change again to a fresh read when a save is refused as stale, keeping what landed meanwhile", async () => {
    const native = store({ words: ["Helm"], revision: "r0" });
    const base = await native.read();
    native.land("Kubernetes");
    const saved = await applyFreshChange({ ...native, change: addWord("Zig"), base });
    expect(saved.words).toEqual(["Helm", "Kubernetes", "Zig"]);
    expect(native.save).toHaveBeenCalledTimes(2);
  });

  it("reads first without a copy, and saves nothing when the read fails", async () => {
    const save = vi.fn();
    const read = vi.fn(async () => {
      throw new Error("Cannot read /data/words.json: Permission denied");
    });
    await expect(applyFreshChange({ read, save, change: (doc: Doc) => doc })).rejects.toThrow("Cannot read /data/words.json: Permission denied");
    expect(save).not.toHaveBeenCalled();
  });

  it("passes any other refusal on without trying again", async () => {
    const save = vi.fn(async () => {
      throw new Error("The vocabulary term \"a\" holds a control character");
    });
    const read = vi.fn();
    await expect(applyFreshChange({ read, save, change: (doc: Doc) => doc, base: { words: [], revision: "r0" } })).rejects.toThrow(
      "holds a control character",
    );
    expect(read).not.toHaveBeenCalled();
  });

  it("gives up with the stale refusal after five attempts", async () => {
    const save = vi.fn(async () => {
      throw STALE;
    });
    const read = vi.fn(async () => ({ words: [], revision: "r0" }));
    await expect(applyFreshChange({ read, save, change: (doc: Doc) => doc })).rejects.toBe(STALE);
    expect(save).toHaveBeenCalledTimes(5);
  });
});
