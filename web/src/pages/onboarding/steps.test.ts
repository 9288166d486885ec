import { describe, expect, it } from "vitest";
import type { AuthStatus } from "../../bridge";
import { nextStep, previousStep, startStep } from "./steps";

const SIGNED_IN: AuthStatus = { kind: "signedIn", userId: "u", email: "a@b.c", name: "A", username: "a", avatarUrl: null };

describe("wizard steps", () => {
  it.each([
    [null, null, "welcome-signin"],
    ["overlay", null, "overlay"],
    ["somewhere-else", null, "welcome-signin"],
    [null, SIGNED_IN, "permissions"],
    ["welcome-signin", SIGNED_IN, "permissions"],
    ["delivery", SIGNED_IN, "delivery"],
  ] as const)("stored %j with %j starts at %s", (step, auth, expected) => {
    expect(startStep({ completed: false, step }, auth)).toBe(expected);
  });

  it("stays inside the list at both ends", () => {
    expect(nextStep("done")).toBe("done");
    expect(previousStep("welcome-signin")).toBe("welcome-signin");
    expect(nextStep("demo-notion")).toBe("done");
  });
});
