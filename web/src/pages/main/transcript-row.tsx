import { Check, Copy, RotateCw } from "lucide-react";
import type { KeyboardEvent, MouseEvent } from "react";
import type { TranscriptRecord } from "../../bridge";
import { cx } from "../../lib/cx";
import { countOf } from "../../lib/format";
import { IconButton } from "./icon-button";
import { StatusChip } from "./status-chip";
import { displayStatus, relativeAge, rowTitle, shortLength, statusSentence, transcriptActions } from "./transcript-status";

// The wording that differs between Home's recent rows and the Transcripts list.
export interface RowWording {
  retryLabel: string;
  noRecording: string;
}

export interface TranscriptRowProps {
  item: TranscriptRecord;
  nowSeconds: number;
  wording: RowWording;
  copied: boolean;
  retrying: boolean;
  onOpen(): void;
  onCopy(): void;
  onRetry(): void;
}

// The row's own buttons act without opening the transcript.
function own(action: () => void) {
  return (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
}

export function detailsLine(parts: readonly (string | null)[]): string {
  return parts.filter((part) => part !== null && part !== "").join(" · ");
}

export function TranscriptRow({ item, nowSeconds, wording, copied, retrying, onOpen, onCopy, onRetry }: TranscriptRowProps) {
  const failed = item.status === "failed";
  const chip = displayStatus(item);
  const actions = transcriptActions(item);
  const sentence = statusSentence(item.status);
  const age = relativeAge(item.timestamp, nowSeconds);
  const length = shortLength(item.durationSecs);
  const title = failed ? item.error || "Transcription failed" : rowTitle(item);
  const details = failed
    ? detailsLine([age, length])
    : detailsLine([age, chip === null && sentence !== null ? sentence : countOf(item.wordCount, "word"), length]);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    onOpen();
  };
  const spinner = <RotateCw aria-hidden className={cx(retrying && "animate-spin")} />;

  return (
    <div
      role="button"
      tabIndex={0}
      data-transcript-row={item.id}
      onClick={onOpen}
      onKeyDown={onKeyDown}
      className="flex min-h-14 cursor-default items-center gap-3 px-4 py-2.5 text-left outline-none hover:bg-black/3 focus-visible:bg-black/4 dark:hover:bg-white/4 dark:focus-visible:bg-white/6"
    >
      <div className="min-w-0 flex-1">
        <p className={cx("truncate text-[13px] font-medium text-vx-text", failed && "text-vx-text-mut")}>{title}</p>
        <p className="mt-0.5 truncate text-[11px] text-vx-text-mut">{details}</p>
      </div>
      <div className="flex shrink-0 items-center gap-2">
        {chip !== null && <StatusChip status={chip} />}
        {failed &&
          (item.audioPath === null ? (
            <span className="text-[11px] text-vx-text-mut">{wording.noRecording}</span>
          ) : (
            <IconButton label={wording.retryLabel} tooltip="Retry transcription" disabled={retrying} onClick={own(onRetry)}>
              {spinner}
            </IconButton>
          ))}
        {!failed && actions.transcribe !== null && (
          <IconButton label={actions.transcribe} tooltip={actions.transcribe} disabled={retrying} onClick={own(onRetry)}>
            {spinner}
          </IconButton>
        )}
        {!failed && actions.copyFromRow && (
          <IconButton label="Copy transcript" onClick={own(onCopy)}>
            {copied ? <Check aria-hidden /> : <Copy aria-hidden />}
          </IconButton>
        )}
      </div>
    </div>
  );
}
