import { describe, expect, it } from "vitest";
import { triggerView, type MicrophoneChoice } from "./microphone-view";

const BUILT_IN = { name: "Built-in Microphone", isDefault: true };
const USB = { name: "USB Mic", isDefault: false };
const CHOOSE = "Choose the microphone dictation records from";

describe("triggerView", () => {
  it.each<[string, MicrophoneChoice, string, string]>([
    ["not listed, default", { devices: null, selected: null }, "Microphone", CHOOSE],
    ["not listed, pinned", { devices: null, selected: "USB Mic" }, "USB Mic", CHOOSE],
    ["no device at all", { devices: [], selected: "USB Mic" }, "No microphone", "No microphone is connected"],
    ["default with a default device", { devices: [USB, BUILT_IN], selected: null }, "Built-in Microphone", CHOOSE],
    ["default without one", { devices: [USB], selected: null }, "System default", CHOOSE],
    ["pinned and present", { devices: [BUILT_IN, USB], selected: "USB Mic" }, "USB Mic", CHOOSE],
    [
      "pinned and unplugged",
      { devices: [BUILT_IN], selected: "USB Mic" },
      "USB Mic (unavailable)",
      "USB Mic is not connected. Dictation will use the system default.",
    ],
  ])("%s", (_, choice, text, tooltip) => {
    expect(triggerView(choice)).toMatchObject({ text, tooltip });
  });
});
