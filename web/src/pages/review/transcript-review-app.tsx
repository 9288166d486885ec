import { AnimatePresence } from "motion/react";
import { useCallback, useEffect, useRef, useState } from "react";
import {
  EVENTS,
  type ReviewPayload,
  type Tone,
  insideShell,
  addReviewVocabulary,
  copyReviewTranscript,
  dismissReview,
  getPendingReview,
  repolishReviewTranscript,
  translateReviewTranscript,
  updateReviewTranscript,
  SHELL_OPERATIONS,
  invokeShell,
  subscribe,
} from "../../bridge";
import { ReviewCard, type ReviewMenu, type ReviewSaveState, type TranslationOption } from "../../components/review-card";
import { DEMO_LANGUAGES } from "../../lib/ui-settings";
import { useDarkMode } from "../../hooks/use-dark-mode";
import { useWindowClass } from "../../lib/use-window-class";
import { useCloseOnPressOutside } from "../../hooks/use-close-on-press-outside";

export const AUTO_CLOSE_MS = 5_000;
export const AUTOSAVE_DELAY_MS = 450;
export const PANEL_WIDTH = 480;
export const PANEL_HEIGHT = 220;
export const PANEL_HEIGHT_WITH_MENU = 370;
export const REVIEW_TONES: readonly Tone[] = ["natural", "professional"];

const TONE_FAILED = "Couldn’t change the tone. Your draft is unchanged.";
const TRANSLATE_FAILED = "Couldn’t translate. Your draft is unchanged.";
const VOCABULARY_FAILED = "Couldn’t update vocabulary.";

const languageLabel = (code: string | null) => DEMO_LANGUAGES.find((language) => language.value === code)?.label;
const failureText = (error: unknown, fallback: string) => {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return text || fallback;
};

// "Original", then every language but the text's own, the chosen entry moved to the front.
export function translationOptions(sourceLanguage: string | null, selected: string): TranslationOption[] {
  const options: TranslationOption[] = [
    { value: "original", label: "Original" },
    ...DEMO_LANGUAGES.filter((language) => language.value !== sourceLanguage).map(({ value, label }) => ({ value, label })),
  ];
  const chosen = options.findIndex((option) => option.value === selected);
  if (chosen > 0) options.unshift(...options.splice(chosen, 1));
  return options;
}

// Keeps the window's top-left corner in place while the page grows it for an open menu.
function useWindowHeight(height: number) {
  const requested = useRef(PANEL_HEIGHT);
  useEffect(() => {
    if (!insideShell() || height === requested.current) return;
    requested.current = height;
    void (async () => {
      try {
        const position = await invokeShell<{ x: number; y: number }>(SHELL_OPERATIONS.windowOuterPosition);
        await invokeShell(SHELL_OPERATIONS.windowSetSize, { width: PANEL_WIDTH, height });
        await invokeShell(SHELL_OPERATIONS.windowSetPosition, position);
      } catch {
        // The window keeps its size.
      }
    })();
  }, [height]);
}

export function TranscriptReviewPanel() {
  const [currentReview, setCurrentReview] = useState<ReviewPayload | null>(null);
  const [text, setText] = useState("");
  const [tone, setTone] = useState<Tone>("natural");
  const [toneTexts, setToneTexts] = useState<Partial<Record<Tone, string>>>({});
  const [originalText, setOriginalText] = useState("");
  const [sourceLanguage, setSourceLanguage] = useState<string | null>(null);
  const [translatedLanguage, setTranslatedLanguage] = useState<string | null>(null);
  const [translations, setTranslations] = useState<Record<string, string>>({});
  const [saveState, setSaveState] = useState<ReviewSaveState>("saved");
  const [selectedTerm, setSelectedTerm] = useState<string | null>(null);
  const [toneBusy, setToneBusy] = useState(false);
  const [translateBusy, setTranslateBusy] = useState(false);
  const [copyBusy, setCopyBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const [openMenu, setOpenMenu] = useState<ReviewMenu | null>(null);
  const [lastSavedText, setLastSavedTextState] = useState("");
  const lastSaved = useRef("");
  const saveChain = useRef<Promise<void>>(Promise.resolve());
  const menuControls = useRef<HTMLDivElement>(null);
  const closeMenu = useCallback(() => setOpenMenu(null), []);
  const latest = useRef({ currentReview, text });
  latest.current = { currentReview, text };
  // Changes with every review loaded. An answer that arrives under another load than the one it
  // was asked under belongs to a card that is gone, and must not reach the one shown now.
  const loadCount = useRef(0);
  const stillShown = (load: number) => load === loadCount.current;

  const setLastSavedText = (value: string) => {
    lastSaved.current = value;
    setLastSavedTextState(value);
  };

  const loadReview = useCallback((payload: ReviewPayload) => {
    loadCount.current += 1;
    setCurrentReview(payload);
    setText(payload.text);
    setOriginalText(payload.text);
    setLastSavedText(payload.text);
    setTone(payload.tone);
    setToneTexts({ [payload.tone]: payload.text });
    setSourceLanguage(payload.language);
    setTranslatedLanguage(null);
    setTranslations({});
    setSelectedTerm(null);
    setMessage(null);
    setOpenMenu(null);
    setHovered(false);
    setFocused(false);
    setToneBusy(false);
    setTranslateBusy(false);
    setCopyBusy(false);
    setSaveState("saved");
  }, []);

  useEffect(() => {
    let mounted = true;
    // A review shown before the subscription was taken is fetched once it is.
    const stop = subscribe<ReviewPayload>(EVENTS.transcriptReview, loadReview, {
      onReady: () =>
        void getPendingReview()
          .then((pending) => {
            if (mounted && pending) loadReview(pending);
          })
          .catch(() => {}),
    });
    return () => {
      mounted = false;
      stop();
    };
  }, [loadReview]);

  const saveText = useCallback((id: number, value: string): Promise<void> => {
    if (!value.trim() || value === lastSaved.current) return Promise.resolve();
    const load = loadCount.current;
    setSaveState("saving");
    const step = saveChain.current.then(async () => {
      await updateReviewTranscript(id, value);
      if (stillShown(load)) setLastSavedText(value);
    });
    saveChain.current = step.catch(() => {});
    return step.then(
      () => {
        if (stillShown(load)) setSaveState("saved");
      },
      () => {
        if (stillShown(load)) setSaveState("error");
      },
    );
  }, []);

  useEffect(() => {
    if (!currentReview || text === lastSavedText) return;
    const timer = setTimeout(() => void saveText(currentReview.id, text), AUTOSAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [currentReview, text, lastSavedText, saveText]);

  const closeReview = useCallback(async () => {
    const { currentReview: review, text: shown } = latest.current;
    const load = loadCount.current;
    if (review) await saveText(review.id, shown);
    // A newer review arrived during the save: it stays, and so does its pending state natively.
    if (!stillShown(load)) return;
    setCurrentReview(null);
    try {
      await dismissReview();
    } catch {
      // The card is gone already.
    }
  }, [saveText]);

  const busy = toneBusy || translateBusy || copyBusy;
  useEffect(() => {
    if (!currentReview || hovered || focused || busy) return;
    const timer = setTimeout(() => void closeReview(), AUTO_CLOSE_MS);
    return () => clearTimeout(timer);
  }, [currentReview, hovered, focused, busy, text, closeReview]);

  useWindowHeight(currentReview && openMenu ? PANEL_HEIGHT_WITH_MENU : PANEL_HEIGHT);

  useCloseOnPressOutside(openMenu !== null, menuControls, closeMenu);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      if (openMenu) setOpenMenu(null);
      else void closeReview();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [openMenu, closeReview]);

  const onChangeText = (value: string) => {
    setText(value);
    if (translatedLanguage) {
      setTranslations((previous) => ({ ...previous, [translatedLanguage]: value }));
    } else {
      setOriginalText(value);
      setToneTexts({ [tone]: value });
      setTranslations({});
    }
    setMessage(null);
    setSaveState("saving");
  };

  const showText = (value: string) => {
    setText(value);
    setSelectedTerm(null);
    setMessage(null);
    if (value !== lastSaved.current) setSaveState("saving");
  };

  const chooseTone = async (chosen: Tone) => {
    setOpenMenu(null);
    if (!currentReview || chosen === tone || toneBusy) return;
    const kept = toneTexts[chosen];
    if (kept !== undefined) {
      setTone(chosen);
      setOriginalText(kept);
      setTranslations({});
      showText(kept);
      return;
    }
    setToneBusy(true);
    setMessage(null);
    const before = text;
    const load = loadCount.current;
    try {
      await saveText(currentReview.id, before);
      const record = await repolishReviewTranscript(currentReview.id, chosen);
      if (!stillShown(load)) return;
      setToneTexts((previous) => ({ ...previous, [tone]: before, [chosen]: record.finalText }));
      setTone(chosen);
      setText(record.finalText);
      setOriginalText(record.finalText);
      setLastSavedText(record.finalText);
      setTranslations({});
      setSaveState("saved");
    } catch (error) {
      console.warn("tone change failed", error);
      if (stillShown(load)) setMessage(failureText(error, TONE_FAILED));
    } finally {
      if (stillShown(load)) setToneBusy(false);
    }
  };

  const chooseTranslation = async (value: string) => {
    setOpenMenu(null);
    if (!currentReview || translateBusy) return;
    if (value === "original") {
      setTranslatedLanguage(null);
      showText(originalText);
      return;
    }
    const kept = translations[value];
    if (kept !== undefined) {
      setTranslatedLanguage(value);
      showText(kept);
      return;
    }
    setTranslateBusy(true);
    setMessage(null);
    const load = loadCount.current;
    try {
      const answer = await translateReviewTranscript(currentReview.id, originalText, sourceLanguage, value);
      if (!stillShown(load)) return;
      const detected = answer.sourceLanguage ?? sourceLanguage;
      if (detected) setSourceLanguage(detected);
      if (detected === value) {
        setTranslatedLanguage(null);
        setText(originalText);
        setSelectedTerm(null);
        const label = languageLabel(value);
        setMessage(label ? `Already in ${label}` : "Already in that language");
        setLastSavedText(originalText);
      } else {
        setTranslations((previous) => ({ ...previous, [value]: answer.text }));
        setTranslatedLanguage(value);
        setText(answer.text);
        setLastSavedText(answer.text);
      }
      setSaveState("saved");
    } catch (error) {
      console.warn("translation failed", error);
      if (stillShown(load)) setMessage(failureText(error, TRANSLATE_FAILED));
    } finally {
      if (stillShown(load)) setTranslateBusy(false);
    }
  };

  const addVocabulary = async () => {
    const term = selectedTerm;
    if (!term) return;
    const load = loadCount.current;
    try {
      const added = await addReviewVocabulary(term);
      if (!stillShown(load)) return;
      setMessage(added ? `Added “${term}” to vocabulary` : `“${term}” is already saved`);
      setSelectedTerm(null);
    } catch (error) {
      if (!stillShown(load)) return;
      // The native text says why (a term too long, a words file that cannot be read, by name); the
      // card shows it in place of the add button.
      setMessage(failureText(error, VOCABULARY_FAILED));
      setSelectedTerm(null);
    }
  };

  const copy = async () => {
    if (!currentReview || copyBusy) return;
    setCopyBusy(true);
    setMessage(null);
    const load = loadCount.current;
    const copied = text;
    try {
      await copyReviewTranscript(currentReview.id, copied);
      if (!stillShown(load)) return;
      setLastSavedText(copied);
      setSaveState("saved");
      setMessage("Copied");
    } catch {
      if (stillShown(load)) setMessage("Couldn’t copy the transcript.");
    } finally {
      if (stillShown(load)) setCopyBusy(false);
    }
  };

  const selectedTranslationValue = translatedLanguage ?? "original";
  return (
    <div className="p-2.5 select-none">
      <AnimatePresence>
        {currentReview && (
          <div
            key={currentReview.id}
            onPointerEnter={() => setHovered(true)}
            onPointerLeave={() => setHovered(false)}
            onFocus={() => setFocused(true)}
            onBlur={(event) => {
              if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocused(false);
            }}
          >
            <ReviewCard
              text={text}
              editable
              controls
              onChangeText={onChangeText}
              onSelectTerm={setSelectedTerm}
              onClose={() => void closeReview()}
              tone={tone}
              toneBusy={toneBusy}
              translatedLanguage={translatedLanguage}
              translatedLanguageLabel={languageLabel(translatedLanguage)}
              translateBusy={translateBusy}
              openMenu={openMenu}
              onToggleMenu={(menu) => setOpenMenu((open) => (open === menu ? null : menu))}
              orderedToneOptions={[tone, ...REVIEW_TONES.filter((option) => option !== tone)]}
              orderedTranslationOptions={translationOptions(sourceLanguage, selectedTranslationValue)}
              selectedTranslationValue={selectedTranslationValue}
              onChooseTone={(chosen) => void chooseTone(chosen)}
              onChooseTranslation={(value) => void chooseTranslation(value)}
              menuControlsRef={menuControls}
              selected={selectedTerm}
              message={message}
              saveState={saveState}
              onAddVocabulary={() => void addVocabulary()}
              onCopy={() => void copy()}
              copyBusy={copyBusy}
              copied={message === "Copied"}
            />
          </div>
        )}
      </AnimatePresence>
    </div>
  );
}

export function TranscriptReviewApp() {
  useDarkMode();
  useWindowClass("review-window", "root-and-body");
  return <TranscriptReviewPanel />;
}
