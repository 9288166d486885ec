import { describe, expect, it } from "vitest";
import { translationOptions } from "./transcript-review-app";

describe("review translation menu", () => {
  it("lists Original, then every language but the text's own, the chosen one first", () => {
    expect(translationOptions("en", "original").map((option) => option.label)).toEqual([
      "Original",
      "French",
      "Indonesian",
      "Spanish",
      "German",
      "Japanese",
    ]);
    expect(translationOptions("en", "de").map((option) => option.value)).toEqual(["de", "original", "fr", "id", "es", "ja"]);
  });
});
