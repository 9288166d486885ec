// Shortcut texts in two forms: the accelerator the native side registers ("Shift+Command+K") and
// the text the pages show ("Shift + Cmd + K").

const MODIFIERS: Record<string, { accelerator: string; display: string }> = {
  MetaLeft: { accelerator: "Command", display: "Cmd" },
  MetaRight: { accelerator: "Command", display: "Cmd" },
  ControlLeft: { accelerator: "Control", display: "Ctrl" },
  ControlRight: { accelerator: "Control", display: "Ctrl" },
  AltLeft: { accelerator: "Alt", display: "Opt" },
  AltRight: { accelerator: "Alt", display: "Opt" },
  ShiftLeft: { accelerator: "Shift", display: "Shift" },
  ShiftRight: { accelerator: "Shift", display: "Shift" },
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
  const modifiers = new Map<string, string>();
  let key: string | null = null;
  for (const code of codes) {
    const modifier = MODIFIERS[code];
    if (!modifier) key = code;
    else if (!modifiers.has(modifier.accelerator)) modifiers.set(modifier.accelerator, modifier.display);
  }
  const display = [...modifiers.values(), ...(key === null ? [] : [keyDisplayName(key)])].join(" + ");
  const accelerator =
    key !== null && modifiers.size > 0 ? [...modifiers.keys(), keyAcceleratorName(key)].join("+") : null;
  return { display, accelerator };
}

export function formatAccelerator(accelerator: string): string {
  return accelerator
    .replace(/CommandOrControl/g, "Cmd")
    .replace(/Command/g, "Cmd")
    .replace(/Control/g, "Ctrl")
    .replace(/Option/g, "Opt")
    .replace(/Alt/g, "Opt")
    .replace(/\+/g, " + ");
}

const KEY_GLYPHS: Record<string, string> = {
  Cmd: "⌘",
  Ctrl: "⌃",
  Opt: "⌥",
  Shift: "⇧",
  Enter: "↵",
  Return: "↵",
  Backspace: "⌫",
  Delete: "⌫",
  Del: "⌫",
  Tab: "⇥",
  Esc: "esc",
  Up: "↑",
  Down: "↓",
  Left: "←",
  Right: "→",
};

export interface KeyPart {
  text: string;
  glyph: boolean;
}

// The parts of a display text, each either a glyph or shown as its own text.
export function keyParts(display: string): KeyPart[] {
  return display
    .split(" + ")
    .filter((name) => name !== "")
    .map((name) => {
      const glyph = KEY_GLYPHS[name];
      return glyph === undefined ? { text: name, glyph: false } : { text: glyph, glyph: true };
    });
}
