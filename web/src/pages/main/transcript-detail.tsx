import { Check, ChevronLeft, Copy, RotateCw, Trash2, WandSparkles } from "lucide-react";
import { useState } from "react";
import type { TranscriptRecord } from "../../bridge";
import { Button } from "../../components/button";
import { cx } from "../../lib/cx";
import { countOf } from "../../lib/format";
import { IconButton } from "./icon-button";
import { StatusChip } from "./status-chip";
import { detailsLine } from "./transcript-row";
import { displayStatus, relativeAge, rowTitle, shortLength, statusSentence, transcriptActions } from "./transcript-status";

export interface TranscriptDetailProps {
  item: TranscriptRecord;
  nowSeconds: number;
  copied: boolean;
  retrying: boolean;
  cleaning: boolean;
  deleting: boolean;
  onBack(): void;
  onCopy(): void;
  onRetry(): void;
  onCleanUp(): void;
  onDelete(): void;
}

function retryText(item: TranscriptRecord, retrying: boolean): string {
  const failed = item.status === "failed";
  if (retrying) return failed ? "Retrying" : "Transcribing";
  if (failed) return "Retry";
  return item.status === "needs_attention" ? "Continue" : "Transcribe";
}

const TEXT_BUTTON =
  "vx-no-drag inline-flex h-7 items-center gap-1.5 rounded-full bg-black/5 px-2.5 text-[12px] font-medium text-vx-text hover:bg-black/8 disabled:opacity-50 dark:bg-white/8 dark:hover:bg-white/11 [&_svg]:size-3.5";

// One transcript in full, with its actions; deleting asks once more before it goes.
export function TranscriptDetail(props: TranscriptDetailProps) {
  const { item, nowSeconds, copied, retrying, cleaning, deleting } = props;
  const [raw, setRaw] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const failed = item.status === "failed";
  const actions = transcriptActions(item);
  const chip = displayStatus(item);
  const rawBlank = item.rawText.trim() === "";
  const sentence = statusSentence(item.status);
  const details = detailsLine([
    relativeAge(item.timestamp, nowSeconds),
    failed ? null : (sentence ?? (raw ? "raw dictation" : countOf(item.wordCount, "word"))),
    shortLength(item.durationSecs),
  ]);
  const body = raw ? item.rawText : failed ? item.error || "Transcription failed" : rowTitle(item);

  return (
    <article className="flex flex-col gap-3">
      <div className="flex items-center justify-between gap-2">
        <button type="button" onClick={props.onBack} className={TEXT_BUTTON}>
          <ChevronLeft aria-hidden />
          Back
        </button>
        <div className="flex items-center gap-2">
          {(actions.transcribe !== null || actions.retry) && (
            <button type="button" disabled={retrying} onClick={props.onRetry} className={TEXT_BUTTON}>
              <RotateCw aria-hidden className={cx(retrying && "animate-spin")} />
              {retryText(item, retrying)}
            </button>
          )}
          {actions.cleanUp && (
            <button type="button" disabled={cleaning} onClick={props.onCleanUp} className={TEXT_BUTTON}>
              <WandSparkles aria-hidden className={cx(cleaning && "animate-pulse")} />
              {cleaning ? "Cleaning" : "Clean up"}
            </button>
          )}
          {confirming ? (
            <span className="flex items-center gap-1.5">
              <Button size="xs" variant="outline" disabled={deleting} onClick={() => setConfirming(false)}>
                Keep
              </Button>
              <Button size="xs" variant="destructive" disabled={deleting} onClick={props.onDelete}>
                {deleting ? "Deleting" : "Delete"}
              </Button>
            </span>
          ) : (
            <IconButton label="Delete transcript" onClick={() => setConfirming(true)}>
              <Trash2 aria-hidden />
            </IconButton>
          )}
          <button
            type="button"
            aria-label={raw ? "Show cleaned text" : "Show raw dictation"}
            aria-pressed={raw}
            disabled={rawBlank}
            onClick={() => setRaw((shown) => !shown)}
            className={cx(TEXT_BUTTON, raw ? "bg-black/12 dark:bg-white/18" : "text-vx-text-mut")}
          >
            Raw
          </button>
          {chip !== null && <StatusChip status={chip} />}
          {actions.copyFromDetail && (
            <IconButton label="Copy transcript" onClick={props.onCopy}>
              {copied ? <Check aria-hidden /> : <Copy aria-hidden />}
            </IconButton>
          )}
        </div>
      </div>
      <p className="text-[11px] text-vx-text-mut">{details}</p>
      <p data-transcript-body="" className="text-[14px] leading-6 whitespace-pre-wrap text-vx-text">
        {body}
      </p>
    </article>
  );
}
