import { useRef, useState } from "react";
import { MENU_SURFACE_CLASS, MenuItem, MenuTrigger } from "../../components/menu";
import { Popover } from "../../components/popover";
import { DEMO_LANGUAGES, DEMO_OUTPUTS, DEMO_SOURCE_TEXT, TONE_OPTIONS, type DemoLanguage } from "../../lib/ui-settings";
import { cx } from "../../lib/cx";
import type { AppSettings } from "../../lib/settings";

type Tone = AppSettings["tone"];
const SIMULATED_WAIT_MS = 500;
const ORIGINAL = "original";

const wait = () => new Promise((resolve) => setTimeout(resolve, SIMULATED_WAIT_MS));
const textOf = (tone: Tone, language: DemoLanguage | null) => DEMO_OUTPUTS[tone][language ?? "en"] ?? DEMO_OUTPUTS[tone].en;

interface MenuProps<V extends string> {
  label: string;
  name: string;
  options: readonly { value: V; label: string }[];
  selected: V;
  open: boolean;
  onOpenChange(open: boolean): void;
  onChoose(value: V): void;
}

function DemoMenu<V extends string>({ label, name, options, selected, open, onOpenChange, onChoose }: MenuProps<V>) {
  const anchor = useRef<HTMLButtonElement | null>(null);
  const ordered = [...options.filter((o) => o.value === selected), ...options.filter((o) => o.value !== selected)];
  return (
    <>
      <MenuTrigger ref={anchor} open={open} aria-label={name} onClick={() => onOpenChange(!open)} className="px-2.5 py-1.5 text-xs">
        {label}
      </MenuTrigger>
      <Popover anchorRef={anchor} open={open} onClose={() => onOpenChange(false)} role="menu" aria-label={name} className={cx(MENU_SURFACE_CLASS, "w-44")}>
        {ordered.map((option) => (
          <MenuItem
            key={option.value}
            active={option.value === selected}
            onClick={() => {
              onOpenChange(false);
              onChoose(option.value);
            }}
          >
            {option.label}
          </MenuItem>
        ))}
      </Popover>
    </>
  );
}

// The review panel's card, played with the demo texts: tone and translation changes are
// simulated and nothing leaves the page.
export function DemoReviewCard({ editable }: { editable: boolean }) {
  const [text, setText] = useState(DEMO_SOURCE_TEXT);
  const [tone, setTone] = useState<Tone>("natural");
  const [language, setLanguage] = useState<DemoLanguage | null>(null);
  const [busy, setBusy] = useState<"tone" | "language" | null>(null);
  const [menu, setMenu] = useState<"tone" | "language" | null>(null);
  const busyRef = useRef({ tone: false, language: false });

  const chooseTone = async (next: Tone) => {
    if (next === tone || busyRef.current.tone) return;
    busyRef.current.tone = true;
    setBusy("tone");
    await wait();
    setTone(next);
    setText(textOf(next, language));
    busyRef.current.tone = false;
    setBusy(null);
  };
  const chooseLanguage = async (next: DemoLanguage | typeof ORIGINAL) => {
    if (next === ORIGINAL) {
      setLanguage(null);
      setText(textOf(tone, null));
      return;
    }
    if (busyRef.current.language) return;
    busyRef.current.language = true;
    setBusy("language");
    await wait();
    setLanguage(next);
    setText(textOf(tone, next));
    busyRef.current.language = false;
    setBusy(null);
  };

  const languages = [{ value: ORIGINAL, label: "Original" }, ...DEMO_LANGUAGES.filter((entry) => entry.value !== "en")] as const;
  const languageLabel = DEMO_LANGUAGES.find((entry) => entry.value === language)?.label ?? "Original";
  const toneLabel = TONE_OPTIONS.find((option) => option.value === tone)?.label ?? tone;

  return (
    <div className="flex flex-col gap-3 rounded-[14px] border border-black/8 bg-vx-card p-3 dark:border-white/10">
      <textarea
        aria-label="Review text"
        readOnly={!editable}
        value={text}
        onChange={(event) => setText(event.target.value)}
        rows={3}
        aria-busy={busy !== null || undefined}
        className="w-full resize-none bg-transparent text-[13px] text-vx-text outline-none"
      />
      <div className="flex gap-2">
        <DemoMenu
          label={toneLabel}
          name="Tone"
          options={TONE_OPTIONS}
          selected={tone}
          open={menu === "tone"}
          onOpenChange={(open) => setMenu(open ? "tone" : null)}
          onChoose={(value) => void chooseTone(value)}
        />
        <DemoMenu
          label={languageLabel}
          name="Translate"
          options={languages}
          selected={language ?? ORIGINAL}
          open={menu === "language"}
          onOpenChange={(open) => setMenu(open ? "language" : null)}
          onChoose={(value) => void chooseLanguage(value)}
        />
      </div>
    </div>
  );
}
