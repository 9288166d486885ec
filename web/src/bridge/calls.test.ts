import { afterEach, describe, expect, it } from "vitest";
import { errorMessage, signInWithToken, startDictation, unwrap } from "./calls";
import { commands } from "./commands";
import { toCommandResult } from "./result";
import { installTableShell } from "../test-support/fake-shell";


afterEach(() => {
  delete window.__TARNWICK__;
});

describe("errorMessage", () => {
  it.each([
    ["a text", "Network down", "Network down"],
    ["an error object", new Error("Broken"), "Broken"],
    ["a number", 42, "An unexpected error occurred"],
    ["null", null, "An unexpected error occurred"],
    ["an object", { message: "not an Error" }, "An unexpected error occurred"],
  ])("of %s", (_, value, expected) => {
    expect(errorMessage(value)).toBe(expected);
  });
});

describe("toCommandResult", () => {
  it("wraps an answer and a native rejection", async () => {
    await expect(toCommandResult(Promise.resolve(7))).resolves.toEqual({ status: "ok", data: 7 });
    await expect(toCommandResult(Promise.reject("No session"))).resolves.toEqual({
      status: "error",
      error: "No session",
    });
  });

  it("lets a page-side failure through", async () => {
    const failure = new TypeError("bridge broken");
    await expect(toCommandResult(Promise.reject(failure))).rejects.toBe(failure);
  });
});

describe("unwrap", () => {
  it.each([
    ["an ok envelope", async () => ({ status: "ok", data: 3 }), 3],
    ["an ok envelope without data", async () => ({ status: "ok", data: null }), null],
    ["a plain answer", async () => "plain", "plain"],
    ["a status object that is no envelope", async () => ({ status: "ok" }), { status: "ok" }],
  ] as Array<[string, () => Promise<unknown>, unknown]>)("returns the data of %s", async (_, call, expected) => {
    await expect(unwrap(call)).resolves.toEqual(expected);
  });

  it.each([
    ["an error envelope", async () => ({ status: "error", error: "Disk full" }), "Disk full"],
    ["a text rejection", () => Promise.reject("Denied"), "Denied"],
    ["a non-text rejection", () => Promise.reject(42), "An unexpected error occurred"],
    ["an error envelope holding a number", async () => ({ status: "error", error: 5 }), "An unexpected error occurred"],
  ] as Array<[string, () => Promise<unknown>, string]>)("raises the message of %s", async (_, call, message) => {
    await expect(unwrap(call)).rejects.toThrow(new Error(message));
  });
});

describe("command wrappers", () => {
  it("give a native rejection as an envelope from the entry and as a message from the plain function", async () => {
    installTableShell({ start_dictation: { reject: "Microphone busy" } });
    await expect(commands.startDictation()).resolves.toEqual({ status: "error", error: "Microphone busy" });
    await expect(startDictation()).rejects.toThrow("Microphone busy");
  });

  it("send null for a missing refresh token", async () => {
    const invoke = installTableShell({ sign_in_with_token: { kind: "signedIn" } });
    await expect(signInWithToken("access")).resolves.toEqual({ kind: "signedIn" });
    expect(invoke).toHaveBeenCalledWith("sign_in_with_token", { accessToken: "access", refreshToken: null });
  });
});
