import { afterEach, describe, expect, it, vi } from "vitest";
import { acceleratorFromKeys, formatAccelerator, inlineShortcut, keyParts } from "./accelerator";
import { LINUX_USER_AGENT, MAC_USER_AGENT } from "../test-support/user-agents";

function runOn(userAgent: string) {
  vi.spyOn(navigator, "userAgent", "get").mockReturnValue(userAgent);
}
afterEach(() => {
  vi.restoreAllMocks();
});

describe("acceleratorFromKeys", () => {
  it.each<[string[], string, string, string | null]>([
    [["AltLeft", "Space"], "Opt + Space", "Alt + Space", "Alt+Space"],
    [["ShiftLeft", "MetaLeft", "KeyK"], "Shift + Cmd + K", "Shift + Super + K", "Shift+Command+K"],
    [["MetaRight", "Digit5"], "Cmd + 5", "Super + 5", "Command+5"],
    [["ControlLeft", "ControlRight", "ArrowUp"], "Ctrl + Up", "Ctrl + Up", "Control+Up"],
    [["AltRight", "KeyJ", "KeyK"], "Opt + K", "Alt + K", "Alt+K"],
    [["MetaLeft", "Enter"], "Cmd + Enter", "Super + Enter", "Command+Return"],
    [["MetaLeft", "Delete"], "Cmd + Del", "Super + Del", "Command+Delete"],
    [["MetaLeft", "Numpad1"], "Cmd + Num1", "Super + Num1", "Command+Numpad1"],
    [["ShiftLeft", "F5"], "Shift + F5", "Shift + F5", "Shift+F5"],
    [["KeyK"], "K", "K", null],
    [["MetaLeft", "ShiftLeft"], "Cmd + Shift", "Super + Shift", null],
    [[], "", "", null],
  ])("%j is shown %j on a Mac, %j on Linux, and registers %j", (codes, mac, linux, accelerator) => {
    runOn(MAC_USER_AGENT);
    expect(acceleratorFromKeys(codes)).toEqual({ display: mac, accelerator });
    runOn(LINUX_USER_AGENT);
    expect(acceleratorFromKeys(codes)).toEqual({ display: linux, accelerator });
  });
});

describe("formatAccelerator", () => {
  it.each([
    ["Alt+Space", "Opt + Space", "Alt + Space"],
    ["CommandOrControl+Shift+K", "Cmd + Shift + K", "Super + Shift + K"],
    ["Control+Option+Return", "Ctrl + Opt + Return", "Ctrl + Alt + Return"],
    ["Control+Alt+Shift+F8", "Ctrl + Opt + Shift + F8", "Ctrl + Alt + Shift + F8"],
    ["Super+K", "Super + K", "Super + K"],
  ])("%s is shown as %s on a Mac and %s on Linux", (accelerator, mac, linux) => {
    runOn(MAC_USER_AGENT);
    expect(formatAccelerator(accelerator)).toBe(mac);
    runOn(LINUX_USER_AGENT);
    expect(formatAccelerator(accelerator)).toBe(linux);
  });
});

describe("keyParts", () => {
  it("shows a Mac's key symbols on a Mac", () => {
    runOn(MAC_USER_AGENT);
    expect(keyParts("Cmd + Shift + Esc + Del + F5")).toEqual([
      { text: "⌘", glyph: true },
      { text: "⇧", glyph: true },
      { text: "esc", glyph: true },
      { text: "⌫", glyph: true },
      { text: "F5", glyph: false },
    ]);
  });

  it("names the modifiers on Linux, keeping the arrows and Return as glyphs", () => {
    runOn(LINUX_USER_AGENT);
    expect(keyParts("Ctrl + Alt + Shift + Super + Esc + Del + Up + Return")).toEqual([
      { text: "Ctrl", glyph: false },
      { text: "Alt", glyph: false },
      { text: "Shift", glyph: false },
      { text: "Super", glyph: false },
      { text: "Esc", glyph: false },
      { text: "Del", glyph: false },
      { text: "↑", glyph: true },
      { text: "↵", glyph: true },
    ]);
  });
});

describe("inlineShortcut", () => {
  it.each([
    [MAC_USER_AGENT, "Cmd + K", undefined, "⌘K"],
    [MAC_USER_AGENT, "Opt + Space", " ", "⌥ Space"],
    [LINUX_USER_AGENT, "Ctrl + K", undefined, "Ctrl+K"],
    [LINUX_USER_AGENT, "Alt + Space", " ", "Alt+Space"],
  ])("on %s writes %j as %j", (userAgent, display, macGap, text) => {
    runOn(userAgent);
    expect(inlineShortcut(display, macGap)).toBe(text);
  });
});
