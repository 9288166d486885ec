// The desktop the pages run on, for the words and key names they show. The web view names it in
// its user agent: a Mac's says "Macintosh"; WebKitGTK's says "Linux" (X11 and Wayland alike).
// Anything that is not a Mac gets the Linux words: the app runs on Linux.
export type Desktop = "mac" | "linux";

export function desktopOf(userAgent: string): Desktop {
  return /\bMacintosh\b|\bMac OS X\b/.test(userAgent) ? "mac" : "linux";
}

export function onMac(): boolean {
  return typeof navigator !== "undefined" && desktopOf(navigator.userAgent) === "mac";
}
