import { useEffect, useState } from "react";
import { Keycaps } from "../../components/keycaps";
import { useDictationPhase } from "../../hooks/use-dictation-phase";
import { useShortcutCapture } from "../../hooks/use-shortcut-capture";
import { formatAccelerator } from "../../lib/accelerator";
import { cx } from "../../lib/cx";
import { errorMessage } from "../../bridge";
import { heldShortcutMessage, isRefused, useShortcutRegistration } from "../../hooks/use-shortcut-registration";
import { applyShortcut } from "../../hooks/apply-shortcut";
import { changeSettings, readSettings } from "../../lib/settings";
import { MainButton, StepColumn, StepError, StepHeading, StepLine } from "./step-column";

const AREA = "flex min-h-[68px] min-w-[220px] items-center justify-center rounded-[16px] border bg-vx-tile px-5 outline-none";

function ShortcutControl({ shortcut, lifted, onChange }: { shortcut: string; lifted: boolean; onChange(accelerator: string): void }) {
  const capture = useShortcutCapture({ onShortcutChange: onChange, keepCompleteChord: false });
  if (capture.recording) {
    return (
      <div
        ref={capture.captureRef}
        role="textbox"
        aria-label="Press keys to record shortcut"
        tabIndex={0}
        {...capture.handlers}
        className={cx(AREA, "vx-focus-quiet border-black/30 dark:border-white/30")}
      >
        {capture.display ? (
          <Keycaps label={capture.display} size="lg" animate />
        ) : (
          <span className="text-sm text-vx-text-mut">Press a modifier, then a key</span>
        )}
      </div>
    );
  }
  const label = shortcut ? formatAccelerator(shortcut) : "Set a shortcut";
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={`Change shortcut (${label})`}
      onClick={capture.start}
      onKeyDown={(event) => {
        if (event.key !== "Enter" && event.key !== " ") return;
        event.preventDefault();
        capture.start();
      }}
      className={cx(
        AREA,
        "cursor-pointer border-black/8 transition-transform duration-200 ease-out hover:-translate-y-px dark:border-white/10",
        lifted && "-translate-y-0.5 hover:-translate-y-0.5",
      )}
    >
      {shortcut ? <Keycaps label={label} size="lg" /> : <span className="text-sm text-vx-text-mut">{label}</span>}
    </div>
  );
}

// The recorder shows once the settings have been read. When they cannot be, the step says why and
// offers no recorder, so nothing is saved over settings it never saw; "Continue" still goes on.
// A shortcut that another program holds does nothing when pressed: the step names it and leads on
// only once the user has chosen keys the desktop took.
export function ShortcutStep({ onContinue }: { onContinue(): void }) {
  const [shortcut, setShortcut] = useState<string | null>(null);
  const [settled, setSettled] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [heldChoice, setHeldChoice] = useState<string | null>(null);
  const { registration, reload } = useShortcutRegistration();
  const { isRecording } = useDictationPhase();

  useEffect(() => {
    let mounted = true;
    readSettings().then(
      (loaded) => mounted && setShortcut(loaded.shortcut),
      (failure: unknown) => mounted && setError(errorMessage(failure)),
    ).finally(() => mounted && setSettled(true));
    return () => {
      mounted = false;
    };
  }, []);

  const change = (accelerator: string) => {
    if (shortcut === null) return;
    applyShortcut(shortcut, accelerator, (chosen) => changeSettings({ shortcut: chosen }))
      .then(
        (outcome) => {
          if ("applied" in outcome) setShortcut(outcome.applied);
          setHeldChoice("held" in outcome ? outcome.held : null);
          setError(null);
        },
        (failure: unknown) => {
          setHeldChoice(null);
          setError(errorMessage(failure));
        },
      )
      .finally(() => void reload());
  };

  const shortcutHeld = isRefused(registration, shortcut);
  const held = heldChoice ?? (shortcutHeld ? shortcut : null);

  return (
    <StepColumn>
      <StepHeading>Your dictation shortcut</StepHeading>
      <StepLine>Press it to start, press it again to stop.</StepLine>
      {shortcut !== null && (
        <>
          <div className="flex justify-center">
            <ShortcutControl shortcut={shortcut} lifted={isRecording} onChange={change} />
          </div>
          <p className={cx("h-5 text-center text-[13px]", isRecording ? "font-medium text-vx-text" : "text-vx-text-mut")}>
            {isRecording ? "That's it. You're being heard." : held === null ? "Press it and the keys lift." : ""}
          </p>
        </>
      )}
      <StepError message={held === null ? error : heldShortcutMessage(held)} />
      {!shortcutHeld && (
        <MainButton disabled={!settled} onClick={onContinue}>
          Continue
        </MainButton>
      )}
      <p className="text-center text-[11px] text-vx-text-faint">Nothing happened? Tap the keys to choose another.</p>
    </StepColumn>
  );
}
