import { describe, expect, it } from "vitest";
import { acceleratorFromKeys, formatAccelerator, keyParts } from "./accelerator";

describe("acceleratorFromKeys", () => {
  it.each<[string[], string, string | null]>([
    [["AltLeft", "Space"], "Opt + Space", "Alt+Space"],
    [["ShiftLeft", "MetaLeft", "KeyK"], "Shift + Cmd + K", "Shift+Command+K"],
    [["MetaRight", "Digit5"], "Cmd + 5", "Command+5"],
    [["ControlLeft", "ControlRight", "ArrowUp"], "Ctrl + Up", "Control+Up"],
    [["AltRight", "KeyJ", "KeyK"], "Opt + K", "Alt+K"],
    [["MetaLeft", "Enter"], "Cmd + Enter", "Command+Return"],
    [["MetaLeft", "Delete"], "Cmd + Del", "Command+Delete"],
    [["MetaLeft", "Numpad1"], "Cmd + Num1", "Command+Numpad1"],
    [["ShiftLeft", "F5"], "Shift + F5", "Shift+F5"],
    [["KeyK"], "K", null],
    [["MetaLeft", "ShiftLeft"], "Cmd + Shift", null],
    [[], "", null],
  ])("%j gives %j", (codes, display, accelerator) => {
    expect(acceleratorFromKeys(codes)).toEqual({ display, accelerator });
  });
});

describe("formatAccelerator", () => {
  it.each([
    ["Alt+Space", "Opt + Space"],
    ["CommandOrControl+Shift+K", "Cmd + Shift + K"],
    ["Control+Option+Return", "Ctrl + Opt + Return"],
  ])("%s is shown as %s", (accelerator, shown) => {
    expect(formatAccelerator(accelerator)).toBe(shown);
  });
});

describe("keyParts", () => {
  it("shows known names as glyphs and others as text", () => {
    expect(keyParts("Cmd + Shift + Esc + F5")).toEqual([
      { text: "⌘", glyph: true },
      { text: "⇧", glyph: true },
      { text: "esc", glyph: true },
      { text: "F5", glyph: false },
    ]);
  });
});
