import { describe, expect, it } from "vitest";
import { USERNAME_RESERVED_REASON, USERNAME_SHAPE_REASON, validateUsername } from "./validate-username";

describe("validateUsername", () => {
  it.each([
    ["  Alice_9 ", { ok: true, username: "alice_9" }],
    ["abc", { ok: true, username: "abc" }],
    ["a".repeat(20), { ok: true, username: "a".repeat(20) }],
    ["9lives", { ok: false, reason: USERNAME_SHAPE_REASON }],
    ["ab", { ok: false, reason: USERNAME_SHAPE_REASON }],
    ["a".repeat(21), { ok: false, reason: USERNAME_SHAPE_REASON }],
    ["ada-l", { ok: false, reason: USERNAME_SHAPE_REASON }],
    ["zoë", { ok: false, reason: USERNAME_SHAPE_REASON }],
    ["", { ok: false, reason: USERNAME_SHAPE_REASON }],
    ["Admin", { ok: false, reason: USERNAME_RESERVED_REASON }],
    [" TarnWick ", { ok: false, reason: USERNAME_RESERVED_REASON }],
    // Two letters is too short before it is ever looked up as reserved.
    ["me", { ok: false, reason: USERNAME_SHAPE_REASON }],
  ])("%j", (entry, expected) => {
    expect(validateUsername(entry)).toEqual(expected);
  });
});
