import { useEffect, useRef, type KeyboardEvent } from "react";
import { Keycaps } from "../../components/keycaps";
import { cx } from "../../lib/cx";
import type { DemoPhase } from "./use-demo-flow";

export interface DemoFieldProps {
  phase: DemoPhase;
  armed: boolean;
  hasResult: boolean;
  error: string | null;
  entry: string;
  onEntryChange(entry: string): void;
  onActivate(): void;
  placeholder: string;
  example: string;
  shortcutLabel: string | null;
}

// The practice text box inside a demo application: click it, dictate, and the words land here.
export function DemoField({ phase, armed, hasResult, error, entry, onEntryChange, onActivate, placeholder, example, shortcutLabel }: DemoFieldProps) {
  const area = useRef<HTMLTextAreaElement | null>(null);
  const busy = phase === "recording" || phase === "transcribing";
  const editing = armed || (phase === "done" && entry !== "");
  const clickable = !editing && !busy;

  useEffect(() => {
    if (armed) area.current?.focus();
  }, [armed]);
  useEffect(() => {
    const element = area.current;
    if (!element) return;
    element.style.height = "auto";
    element.style.height = `${element.scrollHeight}px`;
  }, [entry, editing]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onActivate();
  };

  let content;
  if (phase === "transcribing") {
    content = (
      <p className="text-[13px] text-vx-text-mut" aria-live="polite">
        Cleaning up your words…
      </p>
    );
  } else if (editing) {
    const waiting = armed && !hasResult;
    content = (
      <>
        <textarea
          ref={area}
          rows={1}
          aria-label={placeholder}
          placeholder={waiting ? example : placeholder}
          value={entry}
          onChange={(event) => onEntryChange(event.target.value)}
          className="w-full resize-none overflow-hidden bg-transparent text-[13px] text-vx-text outline-none placeholder:text-vx-text-faint"
        />
        {waiting && (
          <p className="mt-1 flex items-center gap-1 text-[11px] text-vx-text-faint" aria-live="polite">
            Press {shortcutLabel ? <Keycaps label={shortcutLabel} size="sm" /> : <span className="font-medium">your shortcut</span>}{" "}
            {phase === "recording" ? "again to finish." : "to start."}
          </p>
        )}
      </>
    );
  } else if (phase === "error") {
    content = (
      <p className="text-[13px] text-vx-text-mut">
        {error ? `${error} ` : ""}Nothing came through, click and try again.
      </p>
    );
  } else {
    content = <p className="text-[13px] font-medium text-vx-text">Click here first</p>;
  }

  return (
    <div
      role={clickable ? "button" : undefined}
      tabIndex={clickable ? 0 : undefined}
      onClick={clickable ? onActivate : undefined}
      onKeyDown={clickable ? onKeyDown : undefined}
      className={cx(
        "rounded-[12px] border px-3 py-2.5",
        editing ? "border-black/20 dark:border-white/25" : "border-black/9 dark:border-white/11",
        clickable && "cursor-text hover:border-black/20 dark:hover:border-white/25",
      )}
    >
      {content}
    </div>
  );
}
