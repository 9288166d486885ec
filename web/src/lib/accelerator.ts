// Shortcut texts in two forms: the accelerator the native side registers ("Shift+Command+K") and
// the text the pages show, in the key names of the desktop the pages run on ("Shift + Cmd + K" on
// a Mac, "Shift + Super + K" on Linux).
import { onMac } from "./platform";

// Each modifier's accelerator name, and its shown name on a Mac and on Linux.
const MODIFIERS: Record<string, { accelerator: string; mac: string; linux: string }> = {
  MetaLeft: { accelerator: "Command", mac: "Cmd", linux: "Super" },
  MetaRight: { accelerator: "Command", mac: "Cmd", linux: "Super" },
  ControlLeft: { accelerator: "Control", mac: "Ctrl", linux: "Ctrl" },
  ControlRight: { accelerator: "Control", mac: "Ctrl", linux: "Ctrl" },
  AltLeft: { accelerator: "Alt", mac: "Opt", linux: "Alt" },
  AltRight: { accelerator: "Alt", mac: "Opt", linux: "Alt" },
  ShiftLeft: { accelerator: "Shift", mac: "Shift", linux: "Shift" },
  ShiftRight: { accelerator: "Shift", mac: "Shift", linux: "Shift" },
};

const ARROWS: Record<string, string> = { ArrowUp: "Up", ArrowDown: "Down", ArrowLeft: "Left", ArrowRight: "Right" };
const DISPLAY_NAMES: Record<string, string> = { ...ARROWS, Escape: "Esc", Delete: "Del" };
const ACCELERATOR_NAMES: Record<string, string> = { ...ARROWS, Enter: "Return" };
const LETTER_OR_DIGIT = /^(?:Key([A-Z])|Digit([0-9]))$/;

function keyDisplayName(code: string): string {
  const plain = LETTER_OR_DIGIT.exec(code);
  if (plain) return plain[1] ?? plain[2]!;
  if (code.startsWith("Numpad")) return `Num${code.slice("Numpad".length)}`;
  return DISPLAY_NAMES[code] ?? code;
}

function keyAcceleratorName(code: string): string {
  const plain = LETTER_OR_DIGIT.exec(code);
  if (plain) return plain[1] ?? plain[2]!;
  return ACCELERATOR_NAMES[code] ?? code;
}

export interface RecordedKeys {
  display: string;
  accelerator: string | null;
}

// `codes` are keyboard event codes in the order they were pressed. Modifiers keep that order
// (they are never sorted); of several ordinary keys the most recently pressed one counts.
export function acceleratorFromKeys(codes: Iterable<string>): RecordedKeys {
  const desktop = onMac() ? "mac" : "linux";
  const modifiers = new Map<string, string>();
  let key: string | null = null;
  for (const code of codes) {
    const modifier = MODIFIERS[code];
    if (!modifier) key = code;
    else if (!modifiers.has(modifier.accelerator)) modifiers.set(modifier.accelerator, modifier[desktop]);
  }
  const display = [...modifiers.values(), ...(key === null ? [] : [keyDisplayName(key)])].join(" + ");
  const accelerator =
    key !== null && modifiers.size > 0 ? [...modifiers.keys(), keyAcceleratorName(key)].join("+") : null;
  return { display, accelerator };
}

const MAC_NAMES: [RegExp, string][] = [
  [/CommandOrControl/g, "Cmd"],
  [/Command/g, "Cmd"],
  [/Control/g, "Ctrl"],
  [/Option/g, "Opt"],
  [/Alt/g, "Opt"],
];
// The native side registers Command, and CommandOrControl too, as the Super key.
const LINUX_NAMES: [RegExp, string][] = [
  [/CommandOrControl|Command/g, "Super"],
  [/Control/g, "Ctrl"],
  [/Option/g, "Alt"],
];

export function formatAccelerator(accelerator: string): string {
  const names = onMac() ? MAC_NAMES : LINUX_NAMES;
  return names.reduce((text, [name, shown]) => text.replace(name, shown), accelerator).replace(/\+/g, " + ");
}

// Arrows, Return and the like are drawn as glyphs on every desktop; the modifiers only on a Mac,
// whose keys carry them (a Linux keyboard says Ctrl, Alt, Shift, Esc), as its ⌫ for the Delete
// key, which is Backspace there.
const KEY_GLYPHS: Record<string, string> = {
  Enter: "↵",
  Return: "↵",
  Backspace: "⌫",
  Tab: "⇥",
  Up: "↑",
  Down: "↓",
  Left: "←",
  Right: "→",
};
const MAC_KEY_GLYPHS: Record<string, string> = {
  ...KEY_GLYPHS,
  Cmd: "⌘",
  Ctrl: "⌃",
  Opt: "⌥",
  Shift: "⇧",
  Esc: "esc",
  Delete: "⌫",
  Del: "⌫",
};

export interface KeyPart {
  text: string;
  glyph: boolean;
}

// The parts of a display text, each either a glyph or shown as its own text.
export function keyParts(display: string): KeyPart[] {
  const glyphs = onMac() ? MAC_KEY_GLYPHS : KEY_GLYPHS;
  return display
    .split(" + ")
    .filter((name) => name !== "")
    .map((name) => {
      const glyph = glyphs[name];
      return glyph === undefined ? { text: name, glyph: false } : { text: glyph, glyph: true };
    });
}

// A shortcut inside a sentence or a tooltip: a Mac writes its glyphs side by side ("⌘K", or
// "⌥ Space" with `macGap` " "), Linux joins the key names with "+" ("Ctrl+K").
export function inlineShortcut(display: string, macGap = ""): string {
  const texts = keyParts(display).map((part) => part.text);
  return onMac() ? texts.join(macGap) : texts.join("+");
}
