import { useCallback, useEffect, useRef, useState } from "react";
import { ReviewCard, type ReviewMenu, type TranslationOption } from "../../components/review-card";
import { DEMO_LANGUAGES, DEMO_OUTPUTS, DEMO_SOURCE_TEXT, type DemoLanguage } from "../../lib/ui-settings";
import type { AppSettings } from "../../lib/settings";
import { useCloseOnPressOutside } from "../../hooks/use-close-on-press-outside";

type Tone = AppSettings["tone"];
export const SIMULATED_WAIT_MS = 500;
const ORIGINAL = "original";
const TONES: readonly Tone[] = ["natural", "professional"];

const wait = () => new Promise((resolve) => setTimeout(resolve, SIMULATED_WAIT_MS));
const textOf = (tone: Tone, language: DemoLanguage | null) => DEMO_OUTPUTS[tone][language ?? "en"] ?? DEMO_OUTPUTS[tone].en;
const isDemoLanguage = (value: string): value is DemoLanguage => DEMO_LANGUAGES.some((language) => language.value === value);

// "Original", then every language but English, the selected entry first.
function translationOptions(selected: string): TranslationOption[] {
  const options: TranslationOption[] = [
    { value: ORIGINAL, label: "Original" },
    ...DEMO_LANGUAGES.filter((language) => language.value !== "en").map(({ value, label }) => ({ value, label })),
  ];
  return [...options.filter((option) => option.value === selected), ...options.filter((option) => option.value !== selected)];
}

// The review panel's card, played with the demo texts: tone and translation changes are
// simulated and nothing leaves the page. A simulated answer takes only the choice it was asked
// for; the text is then drawn from the tone and language chosen by that time, so a tone chosen
// while a translation waits still ends in the translated text.
export function DemoReviewCard({ editable }: { editable: boolean }) {
  const [text, setText] = useState(DEMO_SOURCE_TEXT);
  const [tone, setTone] = useState<Tone>("natural");
  const [language, setLanguage] = useState<DemoLanguage | null>(null);
  const [toneBusy, setToneBusy] = useState(false);
  const [translateBusy, setTranslateBusy] = useState(false);
  const [openMenu, setOpenMenu] = useState<ReviewMenu | null>(null);
  const menuControls = useRef<HTMLDivElement>(null);
  const closeMenu = useCallback(() => setOpenMenu(null), []);
  // The choices as they stand, read when a wait ends; and which translation is the newest asked.
  const chosen = useRef<{ tone: Tone; language: DemoLanguage | null }>({ tone, language });
  const busy = useRef({ tone: false, translation: false });
  const translationAsked = useRef(0);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useCloseOnPressOutside(openMenu !== null, menuControls, closeMenu);

  const take = (next: Partial<typeof chosen.current>) => {
    chosen.current = { ...chosen.current, ...next };
    setTone(chosen.current.tone);
    setLanguage(chosen.current.language);
    setText(textOf(chosen.current.tone, chosen.current.language));
  };

  const chooseTone = async (next: Tone) => {
    setOpenMenu(null);
    if (next === chosen.current.tone || busy.current.tone) return;
    busy.current.tone = true;
    setToneBusy(true);
    await wait();
    busy.current.tone = false;
    if (!mounted.current) return;
    setToneBusy(false);
    take({ tone: next });
  };

  const chooseTranslation = async (value: string) => {
    setOpenMenu(null);
    if (value === ORIGINAL) {
      // Supersedes a translation still waiting: its answer must not bring the language back.
      translationAsked.current += 1;
      take({ language: null });
      return;
    }
    if (!isDemoLanguage(value) || busy.current.translation) return;
    const asked = ++translationAsked.current;
    busy.current.translation = true;
    setTranslateBusy(true);
    await wait();
    busy.current.translation = false;
    if (!mounted.current) return;
    setTranslateBusy(false);
    if (asked === translationAsked.current) take({ language: value });
  };

  const selectedTranslationValue = language ?? ORIGINAL;
  return (
    <ReviewCard
      text={text}
      editable={editable}
      controls
      onChangeText={setText}
      tone={tone}
      toneBusy={toneBusy}
      translatedLanguage={language}
      translatedLanguageLabel={DEMO_LANGUAGES.find((entry) => entry.value === language)?.label}
      translateBusy={translateBusy}
      openMenu={openMenu}
      onToggleMenu={(menu) => setOpenMenu((open) => (open === menu ? null : menu))}
      orderedToneOptions={[tone, ...TONES.filter((option) => option !== tone)]}
      orderedTranslationOptions={translationOptions(selectedTranslationValue)}
      selectedTranslationValue={selectedTranslationValue}
      onChooseTone={(next) => void chooseTone(next)}
      onChooseTranslation={(value) => void chooseTranslation(value)}
      menuControlsRef={menuControls}
    />
  );
}
