// What a share posts: the text, the product's site and the three sites' share addresses.
import type { DashboardStats } from "../../bridge";
import { countOf } from "../../lib/format";
import { groupedNumber } from "./stat-pool";

export const SITE_URL = "https://tarnwick.app";
export const SITE_HOST = "tarnwick.app";

export type ShareTarget = "x" | "linkedin" | "reddit";

export function shareText(stats: Pick<DashboardStats, "wordsDictated">): string {
  return `I've dictated ${countOf(stats.wordsDictated, "word", groupedNumber(stats.wordsDictated))} with TarnWick 💬`;
}

function address(base: string, query: Record<string, string>): string {
  const pairs = Object.entries(query).map(([key, value]) => `${key}=${encodeURIComponent(value)}`);
  return `${base}?${pairs.join("&")}`;
}

export function shareAddress(target: ShareTarget, text: string): string {
  switch (target) {
    case "x":
      return address("https://x.com/intent/tweet", { text, url: SITE_URL });
    case "linkedin":
      return address("https://www.linkedin.com/sharing/share-offsite/", { url: SITE_URL });
    case "reddit":
      return address("https://www.reddit.com/submit", { url: SITE_URL, title: text });
  }
}
