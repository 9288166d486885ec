import { describe, expect, it } from "vitest";
import { bytesToBase64, inlineAvatar } from "./share-render";

describe("bytesToBase64", () => {
  it.each([0, 1, 32_768, 70_001])("encodes %s bytes across chunk edges", (length) => {
    const bytes = Uint8Array.from({ length }, (_, i) => (i * 131) % 256);
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });
});

describe("inlineAvatar", () => {
  it.each([null, "data:image/png;base64,AA==", "tarnwick://localhost/a.png"])("keeps %s as it is", async (url) => {
    expect(await inlineAvatar(url)).toBe(url);
  });
});
