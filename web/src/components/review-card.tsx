import { Check, ChevronDown, Copy, Languages, Loader2, Plus, X } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import type { ReactNode, Ref, SyntheticEvent } from "react";
import type { Tone } from "../bridge";
import { EASE_SMOOTH } from "../lib/motion";
import { cx } from "../lib/cx";

export const MAX_TERM_LENGTH = 80;

export type ReviewMenu = "tone" | "translation";
export type ReviewSaveState = "saved" | "saving" | "error";
export interface TranslationOption {
  value: string;
  label: string;
}

export interface ReviewCardProps {
  text: string;
  editable?: boolean;
  controls?: boolean;
  onChangeText?: (text: string) => void;
  onSelectTerm?: (term: string | null) => void;
  onClose?: () => void;
  tone?: Tone;
  toneBusy?: boolean;
  translatedLanguage?: string | null;
  translatedLanguageLabel?: string;
  translateBusy?: boolean;
  openMenu?: ReviewMenu | null;
  onToggleMenu?: (menu: ReviewMenu) => void;
  orderedToneOptions?: Tone[];
  orderedTranslationOptions?: TranslationOption[];
  selectedTranslationValue?: string;
  onChooseTone?: (tone: Tone) => void;
  onChooseTranslation?: (value: string) => void;
  menuControlsRef?: Ref<HTMLDivElement>;
  selected?: string | null;
  message?: string | null;
  saveState?: ReviewSaveState;
  onAddVocabulary?: () => void;
  onCopy?: () => void;
  copyBusy?: boolean;
  copied?: boolean;
}

// The selected text as a vocabulary term: trimmed, one line, not too long.
export function selectedTerm(selection: string): string | null {
  const term = selection.trim();
  if (!term || term.length > MAX_TERM_LENGTH || /[\r\n]/.test(term)) return null;
  return term;
}

const capitalised = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

const MENU_MOTION = {
  initial: { opacity: 0.45, scaleX: 0.78, scaleY: 0.28 },
  animate: { opacity: 1, scaleX: 1, scaleY: 1 },
  exit: { opacity: 0, scaleX: 0.84, scaleY: 0.36 },
  transition: { duration: 0.16, ease: [0.22, 1, 0.36, 1] as const },
};

function ReviewMenuList({ label, width, children }: { label: string; width: number; children: ReactNode }) {
  return (
    <motion.div
      role="menu"
      aria-label={label}
      {...MENU_MOTION}
      style={{ width, transformOrigin: "top left" }}
      className="absolute top-full left-0 z-10 mt-1 rounded-lg bg-white/98 p-1 shadow-lg backdrop-blur-md dark:bg-[#1d1b1e]/98"
    >
      {children}
    </motion.div>
  );
}

function ReviewMenuItem({ active, onClick, className, children }: { active: boolean; onClick: () => void; className?: string; children: ReactNode }) {
  return (
    <button
      type="button"
      role="menuitemradio"
      aria-checked={active}
      onClick={onClick}
      className={cx("flex w-full items-center gap-1.5 rounded-md px-2 text-left text-[11px] hover:bg-black/5 dark:hover:bg-white/8", className ?? "h-7")}
    >
      <span className="w-3 shrink-0">{active && <Check aria-hidden strokeWidth={3} className="size-3" />}</span>
      <span className="min-w-0 flex-1 truncate">{children}</span>
    </button>
  );
}

const spinner = <Loader2 aria-hidden className="size-3 animate-spin" />;
// The card's buttons are as wide as their text, whatever the font: the status beside them gives way.
const CHIP =
  "inline-flex h-7 shrink-0 items-center gap-1 rounded-md bg-black/5 px-2 text-[10px] font-semibold whitespace-nowrap disabled:opacity-40 dark:bg-white/8";

// The review card: the page that holds it owns every value and hears every action.
export function ReviewCard({
  text,
  editable = true,
  controls = true,
  onChangeText,
  onSelectTerm,
  onClose,
  tone,
  toneBusy = false,
  translatedLanguage = null,
  translatedLanguageLabel,
  translateBusy = false,
  openMenu = null,
  onToggleMenu,
  orderedToneOptions = [],
  orderedTranslationOptions = [],
  selectedTranslationValue,
  onChooseTone,
  onChooseTranslation,
  menuControlsRef,
  selected = null,
  message = null,
  saveState = "saved",
  onAddVocabulary,
  onCopy,
  copyBusy = false,
  copied = false,
}: ReviewCardProps) {
  const reportSelection = (event: SyntheticEvent<HTMLTextAreaElement>) => {
    const field = event.currentTarget;
    onSelectTerm?.(selectedTerm(field.value.slice(field.selectionStart, field.selectionEnd)));
  };
  const translationShown = translatedLanguage !== null;

  let status: ReactNode = null;
  if (selected) {
    status = (
      <button
        type="button"
        onClick={onAddVocabulary}
        className="inline-flex max-w-full items-center gap-1 truncate text-[10px] font-medium text-[#7d4962] dark:text-[#e4b9cc]"
      >
        <Plus aria-hidden className="size-3 shrink-0" />
        <span className="truncate">{`Add “${selected}”`}</span>
      </button>
    );
  } else if (message === "Copied") {
    status = null;
  } else if (message) {
    status = (
      <span role="status" className="block truncate text-[10px] text-vx-text-mut">
        {message}
      </span>
    );
  } else if (saveState === "error") {
    status = <span className="text-[10px] font-medium text-red-500">Not saved</span>;
  }

  return (
    <motion.section
      aria-label="Review transcript"
      initial={{ opacity: 0, scale: 0.97 }}
      animate={{ opacity: 1, scale: 1 }}
      exit={{ opacity: 0, scale: 0.97 }}
      transition={{ duration: 0.28, ease: EASE_SMOOTH }}
      className="relative rounded-2xl border border-black/8 bg-white px-3.5 pt-3.5 pb-3 text-[#181719] dark:border-white/9 dark:bg-[#141315] dark:text-[#f7f4f5]"
    >
      {onClose && (
        <button
          type="button"
          aria-label="Close transcript review"
          onClick={onClose}
          className="absolute top-2.5 right-2.5 flex size-7 items-center justify-center rounded-full hover:bg-black/5 dark:hover:bg-white/8"
        >
          <X aria-hidden strokeWidth={3} className="size-3.5" />
        </button>
      )}
      <textarea
        aria-label="Transcript text"
        value={text}
        readOnly={!editable}
        spellCheck
        onChange={(event) => onChangeText?.(event.currentTarget.value)}
        onSelect={reportSelection}
        className="block h-[116px] w-[calc(100%-28px)] resize-none bg-transparent text-[14px] leading-[1.5] tracking-[-0.005em] outline-none select-text"
      />
      <div className="mt-2 flex items-center gap-2">
        {controls && (
          <div ref={menuControlsRef} className="flex items-center gap-2">
            <div className="relative">
              <button
                type="button"
                aria-label="Change tone"
                aria-haspopup="menu"
                aria-expanded={openMenu === "tone"}
                disabled={toneBusy || translationShown}
                onClick={() => onToggleMenu?.("tone")}
                className={CHIP}
              >
                {toneBusy && spinner}
                {tone && capitalised(tone)}
                <ChevronDown aria-hidden className="size-3" />
              </button>
              <AnimatePresence>
                {openMenu === "tone" && (
                  <ReviewMenuList label="Tone options" width={128}>
                    {orderedToneOptions.map((option) => (
                      <ReviewMenuItem key={option} active={option === tone} onClick={() => onChooseTone?.(option)}>
                        {capitalised(option)}
                      </ReviewMenuItem>
                    ))}
                  </ReviewMenuList>
                )}
              </AnimatePresence>
            </div>
            <div className="relative">
              <button
                type="button"
                aria-label="Translate transcript"
                aria-haspopup="menu"
                aria-expanded={openMenu === "translation"}
                disabled={translateBusy}
                onClick={() => onToggleMenu?.("translation")}
                className={cx(CHIP, !translationShown && openMenu !== "translation" && "text-vx-text-mut")}
              >
                {translateBusy ? spinner : <Languages aria-hidden className="size-3 shrink-0" />}
                <span>{translatedLanguageLabel ?? "Translate"}</span>
                <ChevronDown aria-hidden className="size-3 shrink-0" />
              </button>
              <AnimatePresence>
                {openMenu === "translation" && (
                  <ReviewMenuList label="Translation languages" width={144}>
                    {orderedTranslationOptions.map((option, index) => (
                      <ReviewMenuItem
                        key={option.value}
                        active={option.value === selectedTranslationValue}
                        onClick={() => onChooseTranslation?.(option.value)}
                        className={index === 0 ? "h-7" : "h-[22px]"}
                      >
                        {option.label}
                      </ReviewMenuItem>
                    ))}
                  </ReviewMenuList>
                )}
              </AnimatePresence>
            </div>
          </div>
        )}
        <div className="min-w-0 flex-1">{status}</div>
        {onCopy && (
          <button
            type="button"
            aria-label="Copy transcript"
            disabled={!text.trim() || copyBusy || translateBusy}
            onClick={onCopy}
            className={CHIP}
          >
            {copyBusy ? spinner : copied ? <Check aria-hidden className="size-3" /> : <Copy aria-hidden className="size-3" />}
            <span aria-live="polite">{copyBusy ? "Copying…" : copied ? "Copied" : "Copy"}</span>
          </button>
        )}
      </div>
    </motion.section>
  );
}
