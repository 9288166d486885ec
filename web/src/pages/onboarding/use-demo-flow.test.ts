import { describe, expect, it } from "vitest";
import { demoFlowOnState, demoFlowOnTranscript, type DemoFlow } from "./use-demo-flow";

const flow = (phase: DemoFlow["phase"], text: string | null = null): DemoFlow => ({ phase, text, error: null });

describe("practice dictation flow", () => {
  it.each([
    [flow("idle"), "listening", flow("recording")],
    [flow("done", "hi"), "starting", flow("recording")],
    [flow("recording"), "cleaning", flow("transcribing")],
    [flow("idle"), "transcribing", flow("idle")],
    [flow("done", "hi"), "pasting", flow("done", "hi")],
  ] as const)("%j on %s gives %j", (before, state, after) => {
    expect(demoFlowOnState(before, state)).toEqual(after);
  });

  it("keeps the message of an error phase", () => {
    expect(demoFlowOnState(flow("idle"), "error", "Microphone access is required.")).toEqual({
      phase: "error",
      text: null,
      error: "Microphone access is required.",
    });
  });

  it("takes a trimmed result and calls an empty one a failure", () => {
    expect(demoFlowOnTranscript("  hello  ")).toEqual(flow("done", "hello"));
    expect(demoFlowOnTranscript(" \n")).toEqual({ phase: "error", text: null, error: "Nothing came through." });
  });
});
