// How a stored dictation is presented wherever transcripts are listed: its chip, the sentence
// that stands in for missing text, its title, age, length and the actions it offers. Pure
// functions of one record and the current time.
import type { TranscriptRecord } from "../../bridge";

// Old rows carry no status word.
export type StatusFields = Pick<TranscriptRecord, "rawText" | "finalText" | "audioPath"> & {
  status?: string | null;
};

export type DisplayStatus =
  | "complete"
  | "failed"
  | "stopped"
  | "stopped_cleaned"
  | "stopped_inactive"
  | "stopped_inactive_cleaned"
  | "no_speech";

const SHOWN_AS_STORED: ReadonlySet<string> = new Set<DisplayStatus>([
  "failed",
  "stopped",
  "stopped_cleaned",
  "stopped_inactive",
  "stopped_inactive_cleaned",
  "no_speech",
]);

const STATUS_SENTENCES: Readonly<Record<string, string>> = {
  recording: "Recording…",
  transcribing: "Finishing transcription…",
  cleaning: "Finishing transcription…",
  needs_attention: "Waiting for connection — your recording and transcript are safe",
  stopped: "Stopped — saved",
  stopped_cleaned: "Stopped — saved",
  stopped_inactive: "Stopped — no speech",
  stopped_inactive_cleaned: "Stopped — no speech",
  no_speech: "No speech detected",
};

function isBlank(text: string | null | undefined): boolean {
  return (text ?? "").trim() === "";
}

// In-progress rows and those waiting for a connection have no chip.
export function displayStatus({ status, finalText }: Pick<StatusFields, "status" | "finalText">): DisplayStatus | null {
  if (status && SHOWN_AS_STORED.has(status)) return status as DisplayStatus;
  if (status === "complete" || (!status && !isBlank(finalText))) return "complete";
  return null;
}

export function statusSentence(status: string | null | undefined): string | null {
  return (status && Object.hasOwn(STATUS_SENTENCES, status) && STATUS_SENTENCES[status]) || null;
}

export function rowTitle({ status, finalText }: Pick<StatusFields, "status" | "finalText">): string {
  if (!isBlank(finalText)) return finalText;
  if (status?.startsWith("stopped")) return "Stopped recording";
  if (status === "no_speech") return "No speech detected";
  return statusSentence(status) ?? "Transcript unavailable";
}

// Minutes and hours are rounded; from a day on only the weekday of the local date is shown.
export function relativeAge(timestamp: number, nowSeconds: number, locale?: string): string {
  const minutes = Math.max(0, Math.round(nowSeconds - timestamp) / 60);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${Math.round(minutes)}m ago`;
  const hours = minutes / 60;
  if (hours < 24) return `${Math.round(hours)}h ago`;
  return new Intl.DateTimeFormat(locale, { weekday: "short" }).format(new Date(timestamp * 1000));
}

export function shortLength(durationSecs: number): string {
  if (durationSecs < 60) return `${Math.round(durationSecs)}s`;
  return `${Math.round(durationSecs / 60)}m`;
}

export interface TranscriptActions {
  // The transcribe button's text, or null when the recording cannot be transcribed again.
  transcribe: "Transcribe recording" | "Continue transcription" | null;
  retry: boolean;
  copyFromRow: boolean;
  copyFromDetail: boolean;
  cleanUp: boolean;
}

export function transcriptActions({ status, rawText, finalText, audioPath }: StatusFields): TranscriptActions {
  const stoppedPlain = status === "stopped" || status === "stopped_inactive";
  const waiting = status === "needs_attention";
  const transcribable = waiting || status === "no_speech" || (stoppedPlain && isBlank(rawText) && audioPath !== null);
  const hasText = !isBlank(finalText);
  return {
    transcribe: transcribable ? (waiting ? "Continue transcription" : "Transcribe recording") : null,
    retry: status === "failed" && audioPath !== null,
    copyFromRow: !waiting && status !== "no_speech" && hasText,
    copyFromDetail: hasText,
    cleanUp: stoppedPlain && !isBlank(rawText),
  };
}
