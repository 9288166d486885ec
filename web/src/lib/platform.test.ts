import { describe, expect, it } from "vitest";
import { LINUX_USER_AGENT, MAC_USER_AGENT } from "../test-support/user-agents";
import { desktopOf } from "./platform";

describe("desktopOf", () => {
  it.each([
    [MAC_USER_AGENT, "mac"],
    [LINUX_USER_AGENT, "linux"],
    ["Mozilla/5.0 (Wayland; Linux aarch64) AppleWebKit/605.1.15 (KHTML, like Gecko)", "linux"],
    ["Mozilla/5.0 (linux) AppleWebKit/537.36 (KHTML, like Gecko) jsdom/29.1.1", "linux"],
    ["", "linux"],
  ])("%j is %s", (userAgent, desktop) => {
    expect(desktopOf(userAgent)).toBe(desktop);
  });
});
