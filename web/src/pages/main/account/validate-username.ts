export type UsernameCheck = { ok: true; username: string } | { ok: false; reason: string };

export const USERNAME_MAX_LENGTH = 20;

const SHAPE = /^[a-z][a-z0-9_]{2,19}$/;
const RESERVED = new Set([
  "admin",
  "support",
  "api",
  "help",
  "root",
  "tarnwick",
  "system",
  "about",
  "settings",
  "stats",
  "me",
  "user",
]);

export const USERNAME_SHAPE_REASON =
  "Usernames are 3 to 20 characters, start with a letter, and use only lowercase letters, numbers, and underscores.";
export const USERNAME_RESERVED_REASON = "That username is reserved.";

// Handles are compared and stored lower-cased, so the entry is normalised before it is judged.
export function validateUsername(entry: string): UsernameCheck {
  const username = entry.trim().toLowerCase();
  if (!SHAPE.test(username)) return { ok: false, reason: USERNAME_SHAPE_REASON };
  if (RESERVED.has(username)) return { ok: false, reason: USERNAME_RESERVED_REASON };
  return { ok: true, username };
}
