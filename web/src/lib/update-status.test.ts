import { describe, expect, it } from "vitest";
import { helpButtonFace, type UpdateStatus } from "./update-status";

describe("helpButtonFace", () => {
  it.each<[UpdateStatus, string, boolean]>([
    [{ status: "ready", channel: "stable", version: "1.5.0" }, "Update available", true],
    [{ status: "choice", stableVersion: "1.5.0", betaVersion: "1.6.0-beta.1" }, "Update available", true],
    [{ status: "downloading", progress: 40 }, "Downloading update", true],
    [{ status: "installing", progress: -1 }, "Help", false],
    [{ status: "checking" }, "Help", false],
    [{ status: "up-to-date" }, "Help", false],
    [{ status: "error", message: "offline" }, "Help", false],
    [{ status: "idle" }, "Help", false],
  ])("while %o reads %s", (status, label, update) => {
    expect(helpButtonFace(status)).toEqual({ label, update });
  });
});
