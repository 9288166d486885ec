import { describe, expect, it } from "vitest";
import {
  displayStatus,
  relativeAge,
  rowTitle,
  shortLength,
  statusSentence,
  transcriptActions,
  type StatusFields,
} from "./transcript-status";

const record = (fields: Partial<StatusFields>): StatusFields => ({
  rawText: "",
  finalText: "",
  audioPath: null,
  status: undefined,
  ...fields,
});

describe("display status", () => {
  it.each([
    ["failed", "", "failed"],
    ["stopped", "", "stopped"],
    ["stopped_cleaned", "text", "stopped_cleaned"],
    ["stopped_inactive", "", "stopped_inactive"],
    ["stopped_inactive_cleaned", "", "stopped_inactive_cleaned"],
    ["no_speech", "", "no_speech"],
    ["complete", "", "complete"],
    [undefined, "text", "complete"],
    [undefined, "  \n", null],
    ["", "text", "complete"],
    ["recording", "text", null],
    ["transcribing", "text", null],
    ["cleaning", "", null],
    ["needs_attention", "partial", null],
    ["unknown_word", "text", null],
  ])("status %j with final text %j shows %j", (status, finalText, shown) => {
    expect(displayStatus({ status, finalText })).toBe(shown);
  });
});

describe("status sentence", () => {
  it.each([
    ["recording", "Recording…"],
    ["transcribing", "Finishing transcription…"],
    ["cleaning", "Finishing transcription…"],
    ["needs_attention", "Waiting for connection — your recording and transcript are safe"],
    ["stopped", "Stopped — saved"],
    ["stopped_cleaned", "Stopped — saved"],
    ["stopped_inactive", "Stopped — no speech"],
    ["stopped_inactive_cleaned", "Stopped — no speech"],
    ["no_speech", "No speech detected"],
    ["complete", null],
    ["failed", null],
    ["toString", null],
    [undefined, null],
  ])("%j reads %j", (status, sentence) => {
    expect(statusSentence(status)).toBe(sentence);
  });
});

describe("row title", () => {
  it.each([
    ["needs_attention", " partial text ", " partial text "],
    ["stopped_cleaned", "", "Stopped recording"],
    ["stopped_inactive", " ", "Stopped recording"],
    ["no_speech", "", "No speech detected"],
    ["recording", "", "Recording…"],
    ["needs_attention", "", "Waiting for connection — your recording and transcript are safe"],
    ["complete", "", "Transcript unavailable"],
    [undefined, "", "Transcript unavailable"],
  ])("status %j with final text %j is titled %j", (status, finalText, title) => {
    expect(rowTitle({ status, finalText })).toBe(title);
  });
});

describe("relative age", () => {
  const NOW = 1_741_944_600; // a Friday, 09:30 UTC
  it.each([
    [0, "just now"],
    [59.4, "just now"],
    [59.6, "1m ago"],
    [-300, "just now"],
    [5 * 60, "5m ago"],
    [59 * 60 + 40, "60m ago"],
    [60 * 60, "1h ago"],
    [3 * 3600, "3h ago"],
    [23 * 3600 + 40 * 60, "24h ago"],
    [24 * 3600, "Thu"],
    [10 * 86_400, "Tue"],
  ])("%j seconds old reads %j", (age, text) => {
    expect(relativeAge(NOW - age, NOW, "en-US")).toBe(text);
  });
});

describe("short length", () => {
  it.each([
    [0, "0s"],
    [42, "42s"],
    [59.4, "59s"],
    [59.6, "60s"],
    [60, "1m"],
    [89, "1m"],
    [90, "2m"],
  ])("%j seconds reads %j", (seconds, text) => {
    expect(shortLength(seconds)).toBe(text);
  });
});

describe("offered actions", () => {
  const none = { transcribe: null, retry: false, copyFromRow: false, copyFromDetail: false, cleanUp: false };
  it.each<[string, Partial<StatusFields>, Partial<ReturnType<typeof transcriptActions>>]>([
    ["waiting with partial text", { status: "needs_attention", finalText: "partial" }, { transcribe: "Continue transcription", copyFromDetail: true }],
    ["no speech", { status: "no_speech", audioPath: "/a" }, { transcribe: "Transcribe recording" }],
    ["stopped without text, with audio", { status: "stopped", audioPath: "/a" }, { transcribe: "Transcribe recording" }],
    ["stopped inactive without text, with audio", { status: "stopped_inactive", rawText: " ", audioPath: "/a" }, { transcribe: "Transcribe recording" }],
    ["stopped without audio", { status: "stopped" }, {}],
    ["stopped with raw text", { status: "stopped", rawText: "raw", finalText: "raw", audioPath: "/a" }, { cleanUp: true, copyFromRow: true, copyFromDetail: true }],
    ["stopped and cleaned", { status: "stopped_cleaned", rawText: "raw", finalText: "clean", audioPath: "/a" }, { copyFromRow: true, copyFromDetail: true }],
    ["stopped inactive and cleaned, no text", { status: "stopped_inactive_cleaned", audioPath: "/a" }, {}],
    ["failed with audio", { status: "failed", audioPath: "/a" }, { retry: true }],
    ["failed without audio", { status: "failed" }, {}],
    ["complete", { status: "complete", finalText: "done" }, { copyFromRow: true, copyFromDetail: true }],
    ["complete but blank", { status: "complete", finalText: "  " }, {}],
    ["old row with text", { finalText: "old" }, { copyFromRow: true, copyFromDetail: true }],
  ])("%s", (_, fields, offered) => {
    expect(transcriptActions(record(fields))).toEqual({ ...none, ...offered });
  });
});
