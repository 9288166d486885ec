import { afterEach, describe, expect, it, vi } from "vitest";
import { errorStore, withErrorBanner } from "./error-store";
import { isSetupPending, setSetupPending } from "./setup-pending";

afterEach(() => {
  vi.restoreAllMocks();
  window.localStorage.clear();
  errorStore.getState().clearError();
});

describe("withErrorBanner", () => {
  it("answers the result and leaves the store alone on success", async () => {
    await expect(withErrorBanner(async () => 7)).resolves.toBe(7);
    expect(errorStore.getState().message).toBeNull();
  });

  it.each([
    ["an error", new Error("Disk full"), "Disk full"],
    ["a text", "Denied", "Denied"],
    ["anything else", 42, "42"],
  ])("stores the message of %s and answers nothing", async (_, failure, message) => {
    await expect(withErrorBanner(() => Promise.reject(failure))).resolves.toBeUndefined();
    expect(errorStore.getState().message).toBe(message);
  });
});

describe("setup-pending flag", () => {
  it("is stored as \"1\" and removed when cleared", () => {
    setSetupPending(true);
    expect(window.localStorage.getItem("vx.onboardingSetupPending")).toBe("1");
    expect(isSetupPending()).toBe(true);
    setSetupPending(false);
    expect(window.localStorage.getItem("vx.onboardingSetupPending")).toBeNull();
    expect(isSetupPending()).toBe(false);
  });

  it("reads as clear when the storage is unavailable", () => {
    window.localStorage.setItem("vx.onboardingSetupPending", "1");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(isSetupPending()).toBe(false);
    expect(() => setSetupPending(true)).not.toThrow();
  });
});
